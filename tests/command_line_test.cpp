// The command line: kestrun [datafile] [MONO]
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrun {
namespace {

TEST(CommandLineTest, MonoWordAndDataPath) {
  struct Case {
    std::vector<const char*> words;
    bool mono;
    const char* path;  // nullptr: the file is searched for
  } cases[] = {
      {{}, false, nullptr},
      {{"MONO"}, true, nullptr},
      {{"mono"}, true, nullptr},
      {{"Mono"}, false, "Mono"},  // other spellings are a file name
      {{"/data/K.DAT", "mono"}, true, "/data/K.DAT"},
      {{"mono", "/data/K.DAT"}, true, nullptr},  // argument 2 is never a path
      {{"/data/K.DAT", "other"}, false, "/data/K.DAT"},
      {{"MONO", "MONO"}, true, nullptr},
      {{"a", "b", "MONO"}, false, "a"},  // only arguments 1 and 2 count
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(static_cast<int>(c.words.size()), c.words.data());
    EXPECT_EQ(line.mono, c.mono) << (c.words.empty() ? "(none)" : c.words[0]);
    if (c.path == nullptr) {
      EXPECT_FALSE(line.dataPath.has_value());
    } else {
      EXPECT_EQ(line.dataPath.value_or("(none)"), c.path);
    }
  }
}

}  // namespace
}  // namespace kestrun
