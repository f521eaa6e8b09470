// `cmake --install` into a temporary prefix, then the installed program run from another
// directory: it must find KESTRUN.DAT beside itself along PATH and show the menu.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/tmux_session.h"

namespace kestrun::e2e {
namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The description (columns 7 to 38, trailing blanks dropped) of the data file's first record that
// the whole-database listing shows and that has one; empty when there is none.
std::string FirstListedDescription(const std::string& data) {
  std::size_t start = 0;
  while (start < data.size() && data[start] != '\x1A') {
    std::size_t end = data.find_first_of("\r\n\x1A", start);
    if (end == std::string::npos) end = data.size();
    const std::string line = data.substr(start, end - start);
    const std::string kind = line.size() > 3 ? line.substr(3, 1) : "";
    std::string description = line.size() > 6 ? line.substr(6, 32) : "";
    description.erase(description.find_last_not_of(' ') + 1);
    if (kind < "9" && !description.empty()) return description;
    start = end + (data.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return {};
}

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kestrun-install-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    prefix_ = root_ / "prefix";
    elsewhere_ = root_ / "elsewhere";
    fs::create_directories(elsewhere_);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }

  // Runs `cmake --install` for the build the tests belong to; its output, ending in its status.
  std::string Install() {
    const fs::path buildDir = fs::path(KESTRUN_BINARY).parent_path();
    return ShellOutput("cmake --install " + ShellQuote(buildDir.string()) + " --prefix " +
                       ShellQuote(prefix_.string()) + " 2>&1; echo \"status $?\"");
  }

  fs::path root_, prefix_, elsewhere_;
};

TEST_F(InstallTest, InstalledProgramFindsItsDataAlongPathAndRuns) {
  const std::string output = Install();
  ASSERT_NE(output.find("status 0"), std::string::npos) << output;

  const fs::path program = prefix_ / "bin" / "kestrun";
  EXPECT_EQ(access(program.c_str(), X_OK), 0) << program;
  const std::string shippedData = ReadWhole(fs::path(KESTRUN_SOURCE_DIR) / "KESTRUN.DAT");
  // Compared whole but reported by name: the data file is too long to print.
  EXPECT_TRUE(ReadWhole(prefix_ / "bin" / "KESTRUN.DAT") == shippedData) << "bin/KESTRUN.DAT differs or is missing";
  EXPECT_TRUE(ReadWhole(prefix_ / "share" / "man" / "man1" / "kestrun.1") ==
              ReadWhole(fs::path(KESTRUN_SOURCE_DIR) / "doc" / "kestrun.1"))
      << "share/man/man1/kestrun.1 differs or is missing";

  // No data file in the working directory and none named on the command line: only the search
  // along PATH can find the installed one.
  ASSERT_FALSE(fs::exists(elsewhere_ / "KESTRUN.DAT"));
  TmuxSession::Options options;
  options.workingDirectory = elsewhere_.string();
  TmuxSession session("PATH=" + ShellQuote((prefix_ / "bin").string() + ":/usr/bin:/bin") + " exec " +
                          ShellQuote(program.string()),
                      options);
  ASSERT_TRUE(session.WaitFor("Pick an Option-- or Quit")) << testing::PrintToString(session.Rows());
  EXPECT_TRUE(session.WaitFor("KESTRUN  (Version 2.00)   2/01/90", 1s, 1));

  // The records came from the installed file: its first entry heads the whole-database listing.
  const std::string description = FirstListedDescription(shippedData);
  if (!description.empty()) {
    session.SendKeys({"D"});
    EXPECT_TRUE(session.WaitFor(description)) << testing::PrintToString(session.Rows());
    session.SendKeys({"Escape"});
    ASSERT_TRUE(session.WaitFor("Pick an Option-- or Quit"));
  }

  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitFor("Are You Sure You Want To Quit? (Y/N)", 5s, 3));
  session.SendKeys({"y"});
  EXPECT_EQ(session.WaitForExit(), 0);
}

// The page must render cleanly wherever it is installed; groff names every markup fault.
TEST(ManualPage, RendersWithoutWarnings) {
  if (std::system("command -v groff >/dev/null && command -v man >/dev/null") != 0)
    GTEST_SKIP() << "groff or man is not installed";
  const std::string page = ShellQuote(std::string(KESTRUN_SOURCE_DIR) + "/doc/kestrun.1");
  EXPECT_EQ(ShellOutput("groff -man -ww -z " + page + " 2>&1"), "");
  EXPECT_EQ(ShellOutput("MANWIDTH=80 man -l " + page + " 2>&1 >/dev/null"), "");
  const std::string rendered = ShellOutput("MANWIDTH=80 man -l " + page + " 2>/dev/null");
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "KEYS", "DATA FILE", "EXIT STATUS", "ENVIRONMENT",
                              "FILES"})
    EXPECT_NE(rendered.find(std::string("\n") + section + "\n"), std::string::npos) << section;
}

}  // namespace
}  // namespace kestrun::e2e
