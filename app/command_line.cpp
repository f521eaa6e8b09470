#include "app/command_line.h"

namespace kestrun {

namespace {
// Only these two spellings choose the monochrome scheme; "Mono" is a file name.
bool IsMonoWord(std::string_view word) { return word == "MONO" || word == "mono"; }
}  // namespace

CommandLine ParseCommandLine(int count, const char* const* arguments) {
  CommandLine line;
  if (count >= 1 && IsMonoWord(arguments[0])) line.mono = true;
  if (count >= 2 && IsMonoWord(arguments[1])) line.mono = true;
  // Argument 2 is never a path.
  if (count >= 1 && !IsMonoWord(arguments[0])) line.dataPath = arguments[0];
  return line;
}

}  // namespace kestrun
