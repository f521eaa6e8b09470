// `cmake --install` into a temporary prefix, then the installed program run from another
// directory: it must find its KESTRUN.DAT in share/kestrun/ of that prefix and show the menu.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "tests/e2e/installed_copy.h"
#include "tests/e2e/tmux_session.h"

namespace kestrun::e2e {
namespace {

namespace fs = std::filesystem;

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kestrun-install-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    prefix_ = root_ / "prefix";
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

  fs::path root_, prefix_;
};

TEST_F(InstallTest, TheInstalledCopyFindsItsDataBesideItselfFromAnyDirectory) {
  const std::string output = Install();
  ASSERT_NE(output.find("status 0"), std::string::npos) << output;

  // The program, its data and its page, and nothing of the test scaffolding built beside them.
  std::set<std::string> installed;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(prefix_))
    if (!entry.is_directory()) installed.insert(fs::relative(entry.path(), prefix_).string());
  EXPECT_EQ(installed, (std::set<std::string>{"bin/kestrun", "share/bash-completion/completions/kestrun",
                                              "share/kestrun/KESTRUN.DAT", "share/man/man1/kestrun.1"}));

  const fs::path program = prefix_ / "bin" / "kestrun";
  EXPECT_EQ(access(program.c_str(), X_OK), 0) << program;
  const std::string shippedData = ReadWholeFile(fs::path(KESTRUN_SOURCE_DIR) / "KESTRUN.DAT");
  // Compared whole but reported by name: the data file is too long to print.
  EXPECT_TRUE(ReadWholeFile(prefix_ / "share" / "kestrun" / "KESTRUN.DAT") == shippedData)
      << "share/kestrun/KESTRUN.DAT differs or is missing";
  EXPECT_TRUE(ReadWholeFile(prefix_ / "share" / "man" / "man1" / "kestrun.1") ==
              ReadWholeFile(fs::path(KESTRUN_SOURCE_DIR) / "doc" / "kestrun.1"))
      << "share/man/man1/kestrun.1 differs or is missing";

  // Started from an empty directory with neither PATH nor the XDG variables leading to the
  // prefix: only the program's own location can.
  TmuxSession session("exec " + IsolatedProgramCommand(program, root_), EmptyWorkingDirectory(root_));
  ExpectMenuOnData(session, shippedData);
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
