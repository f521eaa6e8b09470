#pragma once
// What the command line asks for: kestrun [datafile] [MONO]

#include <optional>
#include <string_view>

namespace kestrun {

struct CommandLine {
  bool mono = false;
  std::optional<std::string_view> dataPath;  // argument 1 when it is not MONO or mono
};

// `arguments` are the words after the program's name, as the shell split them.
CommandLine ParseCommandLine(int count, const char* const* arguments);

}  // namespace kestrun
