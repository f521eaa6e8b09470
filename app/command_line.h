#pragma once
// What the command line asks for: kestrun [OPTIONS] [datafile] [MONO]
//
// Options begin with '-' and come first; "--" ends them, and so does the first word that does not
// begin with '-' (a bare "-" is such a word). Of the words after the options, the first, unless it
// is MONO or mono, names the data file; MONO or mono as the first or second word chooses the
// monochrome scheme.

#include <optional>
#include <string_view>

#include "console/fixed_text.h"
#include "console/locale_encoding.h"
#include "data/listing.h"

namespace kestrun {

enum class CommandAction {
  FullScreen,  // no option: the program on the terminal
  Help,
  Version,
  Lookup,      // -f and/or -l: print entries on standard output
  UsageError,
};

struct CommandLine {
  CommandAction action = CommandAction::FullScreen;
  bool mono = false;
  std::optional<std::string_view> dataPath;  // the first word after the options, unless MONO/mono

  // A lookup: the search text as the search box would hand it over (code page 437 codes,
  // upper-cased, trailing blanks dropped, " " for blanks only), or none to list everything.
  bool hasSearch = false;
  FixedText<kSearchWidth> searchText;
  int listing = WholeDatabase;  // 1 to 5, the menu's option number; DataBase unless told
  bool tabSeparated = false;

  // For UsageError: one line naming the problem, without the program's name.
  FixedText<160> error;
};

// Tells how a search text on the command line is encoded: as UTF-8 (each character becomes its
// code page 437 code) or as one code a byte. Asked only when there is a search text.
using EncodingQuery = bool (*)();

// `arguments` are the words after the program's name.
CommandLine ParseCommandLine(int count, const char* const* arguments, EncodingQuery isUtf8 = LocaleIsUtf8);

// The listing number (1 to 5) for `name`: a menu spelling in any case, a prefix of one, or the
// digit; 0 when it names none.
int ListingNumber(std::string_view name);

}  // namespace kestrun
