#include "tests/e2e/installed_copy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace kestrun::e2e {

namespace fs = std::filesystem;

namespace {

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

}  // namespace

std::string ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string IsolatedProgramCommand(const fs::path& program, const fs::path& scratch) {
  std::string command = "env -i PATH=/usr/bin:/bin TERM=\"$TERM\" LC_ALL=C.UTF-8";
  for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
    const fs::path empty = scratch / (std::string("empty-") + variable);
    fs::create_directories(empty);
    command.append(" ").append(variable).append("=").append(ShellQuote(empty.string()));
  }
  return command.append(" ").append(ShellQuote(program.string()));
}

TmuxSession::Options EmptyWorkingDirectory(const fs::path& scratch) {
  TmuxSession::Options options;
  options.workingDirectory = (scratch / "empty-working-directory").string();
  fs::create_directories(options.workingDirectory);
  return options;
}

void ExpectMenuOnData(TmuxSession& session, const std::string& data) {
  ASSERT_TRUE(session.WaitFor("Pick an Option-- or Quit")) << testing::PrintToString(session.Rows());
  EXPECT_TRUE(session.WaitFor("KESTRUN  (Version 2.00)   2/01/90", 1s, 1));

  // The records came from that file: its first entry heads the whole-database listing.
  const std::string description = FirstListedDescription(data);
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

}  // namespace kestrun::e2e
