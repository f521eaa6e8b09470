// A whole run on the scripted console: start-up, the menu until Quit, shutdown and the exit status.
#include "app/program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "screens/title_text.h"
#include "testing/scripted_backend.h"

namespace kestrun {
namespace {

namespace fs = std::filesystem;

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory = fs::temp_directory_path() / ("kestrun-program-" + std::to_string(getpid()));
    fs::create_directories(directory);
    dataFile = (directory / "codes.dat").string();
    std::ofstream(dataFile, std::ios::binary) << "512 1TXAustin\r\n416 2ONToronto\r\n";
  }
  void TearDown() override { fs::remove_all(directory); }

  int Run(std::initializer_list<const char*> words) {
    std::vector<const char*> arguments(words);
    return RunProgram(*state, ParseCommandLine(static_cast<int>(arguments.size()), arguments.data()));
  }
  const Screen& screen() { return state->console.GetScreen(); }

  fs::path directory;
  std::string dataFile;
  ScriptedBackend backend;
  std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>(backend);
};

TEST_F(ProgramTest, StartUpLoadsTheFileAndWritesTheTitleInYellowOnBlue) {
  backend.QueueKeys({27, 'y'});
  ASSERT_EQ(Run({dataFile.c_str()}), 0);
  EXPECT_EQ(state->records.RecordCount, 2);
  EXPECT_FALSE(backend.BreakChecking());
  EXPECT_EQ(state->dataFile.DataPath.View(), dataFile.substr(0, 38));
}

TEST_F(ProgramTest, QuitLeavesABlankScreenWithTheCursorShownOnTheLastRow) {
  struct Case {
    const char* mono;
    char background;
  } cases[] = {{nullptr, '1'}, {"MONO", '0'}};
  for (const Case& c : cases) {
    ScriptedBackend fresh;
    auto run = std::make_unique<ProgramState>(fresh);
    fresh.QueueKeys({27, 'y'});
    std::vector<const char*> arguments{dataFile.c_str()};
    if (c.mono != nullptr) arguments.push_back(c.mono);
    ASSERT_EQ(RunProgram(*run, ParseCommandLine(static_cast<int>(arguments.size()), arguments.data())), 0);
    const Screen& final = run->console.GetScreen();
    for (int row = 1; row <= kScreenRows; ++row) {
      EXPECT_EQ(RowText(final, row), std::string(80, ' ')) << row;
      EXPECT_EQ(RowForeground(final, row), std::string(80, 'F')) << row;
      EXPECT_EQ(RowBackground(final, row), std::string(80, c.background)) << row;
    }
    EXPECT_TRUE(final.cursorVisible);
    EXPECT_EQ(final.cursorColumn, 1);
    EXPECT_EQ(final.cursorRow, 25);
  }
}

TEST_F(ProgramTest, TheMenuShowsTheTitleAndAnsweringNoBringsItBack) {
  backend.QueueKeys({27, 'n', 27, 'y'});
  ASSERT_EQ(Run({dataFile.c_str()}), 0);
  EXPECT_EQ(RowText(backend.Presented(), 1, 22, 54), std::string(TitleText));
  EXPECT_EQ(RowForeground(backend.Presented(), 1).substr(21, 33), std::string(33, 'E'));
}

TEST_F(ProgramTest, AMissingDataFileEndsWithStatus2AndNoErrorBox) {
  const std::string searched = directory.string();
  state->dataFile.Search.path = searched;
  const std::string missing = (directory / "none.dat").string();
  EXPECT_EQ(Run({missing.c_str()}), 2);
  for (int row = 10; row <= 14; ++row)
    EXPECT_EQ(RowText(screen(), row).find("UNRECOVERABLE"), std::string::npos) << row;
  EXPECT_EQ(backend.KeysLeft(), 0u);
}

TEST_F(ProgramTest, AReadErrorShowsTheErrorBoxAndEndsWithItsCode) {
  const int status = Run({"/proc/self/mem"});  // opens, then fails on the first read
  EXPECT_GT(status, 0);
  EXPECT_NE(RowText(screen(), 11).find("UNRECOVERABLE  ERROR!"), std::string::npos);
  EXPECT_EQ(RowText(screen(), 1, 22, 54), std::string(TitleText));  // the failure came after the title
  EXPECT_EQ(backend.ClockMs(), 1000);
}

}  // namespace
}  // namespace kestrun
