// The input as words of a command line (split at NUL bytes), parsed as UTF-8 and as one code a
// byte: the parse ends in exactly one command, and what it hands on keeps its bounds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "tools/fuzz/invariant.h"

namespace kestrun {
namespace {

bool Utf8() { return true; }
bool NotUtf8() { return false; }

void CheckParse(const std::vector<const char*>& words, EncodingQuery encoding) {
  const CommandLine line = ParseCommandLine(static_cast<int>(words.size()), words.data(), encoding);
  switch (line.action) {
    case CommandAction::UsageError:
      Check(!line.error.Empty(), "a usage error names its problem");
      for (char ch : line.error.View())
        Check(static_cast<unsigned char>(ch) >= 32 && ch != 127, "the problem holds no control byte");
      return;
    case CommandAction::Lookup:
      Check(line.listing >= 1 && line.listing <= 5, "the listing is one of the five");
      if (line.hasSearch) {
        const std::string_view text = line.searchText.View();
        Check(!text.empty() && text.size() <= 24, "the search text holds 1 to 24 characters");
        Check(text.size() == 1 || text.back() != ' ', "trailing blanks are dropped");
        for (char ch : text) {
          Check(static_cast<unsigned char>(ch) >= 32 && ch != 127, "the search text holds no control byte");
          Check(ch < 'a' || ch > 'z', "the search text is upper case");
        }
      }
      return;
    case CommandAction::FullScreen:
      Check(!line.hasSearch && !line.tabSeparated, "the full-screen program takes no lookup options");
      return;
    case CommandAction::Help:
    case CommandAction::Version:
      return;
  }
  Check(false, "the action is one of the five");
}

}  // namespace
}  // namespace kestrun

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < size && words.size() <= 8; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back().push_back(static_cast<char>(data[i]));
    }
  }
  std::vector<const char*> pointers;
  for (const std::string& word : words) pointers.push_back(word.c_str());
  kestrun::CheckParse(pointers, kestrun::Utf8);
  kestrun::CheckParse(pointers, kestrun::NotUtf8);
  return 0;
}
