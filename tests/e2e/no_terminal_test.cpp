// Without a controlling terminal the program says so in one line and fails.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/tmux_session.h"

namespace kestrun::e2e {
namespace {

TEST(NoTerminalTest, OneLineOnStandardErrorAndANonZeroStatus) {
  const std::string output = ShellOutput("setsid -w " + ShellQuote(KESTRUN_BINARY) + " " +
                                         ShellQuote(std::string(KESTRUN_SOURCE_DIR) + "/KESTRUN.DAT") +
                                         " </dev/null 2>&1 >/dev/null; echo \"status=$?\"");
  EXPECT_EQ(output.rfind("kestrun: cannot use the controlling terminal", 0), 0u) << output;
  EXPECT_NE(output.find("\nstatus=1\n"), std::string::npos) << output;
  EXPECT_EQ(output.find('\x1b'), std::string::npos) << "nothing drawn";
}

}  // namespace
}  // namespace kestrun::e2e
