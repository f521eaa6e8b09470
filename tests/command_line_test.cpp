// The command line: kestrun [OPTIONS] [datafile] [MONO]
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrun {
namespace {

bool Utf8() { return true; }
bool NotUtf8() { return false; }

CommandLine Parse(const std::vector<const char*>& words, EncodingQuery encoding = Utf8) {
  return ParseCommandLine(static_cast<int>(words.size()), words.data(), encoding);
}

std::string Joined(const std::vector<const char*>& words) {
  std::string joined;
  for (const char* word : words) joined += std::string(joined.empty() ? "" : " ") + "[" + word + "]";
  return joined.empty() ? "(none)" : joined;
}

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
    const CommandLine line = Parse(c.words);
    EXPECT_EQ(line.action, CommandAction::FullScreen) << Joined(c.words);
    EXPECT_EQ(line.mono, c.mono) << Joined(c.words);
    if (c.path == nullptr) {
      EXPECT_FALSE(line.dataPath.has_value());
    } else {
      EXPECT_EQ(line.dataPath.value_or("(none)"), c.path);
    }
  }
}

// Every accepted form of every option, alone and combined, with the words after them.
TEST(CommandLineTest, OptionsThenWords) {
  constexpr auto H = CommandAction::Help, V = CommandAction::Version, L = CommandAction::Lookup,
                 F = CommandAction::FullScreen;
  struct Case {
    std::vector<const char*> words;
    CommandAction action;
    const char* search;  // nullptr: no search text
    int listing;
    bool tab;
    bool mono;
    const char* path;  // nullptr: the file is searched for
  } cases[] = {
      {{"-h"}, H, nullptr, 5, false, false, nullptr},
      {{"--help"}, H, nullptr, 5, false, false, nullptr},
      {{"-V"}, V, nullptr, 5, false, false, nullptr},
      {{"--version"}, V, nullptr, 5, false, false, nullptr},
      {{"-V", "--bogus"}, V, nullptr, 5, false, false, nullptr},  // taken in order: it ends there
      {{"-f", "512"}, L, "512", 5, false, false, nullptr},
      {{"-f512"}, L, "512", 5, false, false, nullptr},
      {{"--find", "tx"}, L, "TX", 5, false, false, nullptr},
      {{"--find=tx"}, L, "TX", 5, false, false, nullptr},
      {{"--find=a=b"}, L, "A=B", 5, false, false, nullptr},
      {{"-f", "-l"}, L, "-L", 5, false, false, nullptr},  // the word after -f is its text
      {{"-f", "+44 20 7946 0018"}, L, "+44 20 7946 0018", 5, false, false, nullptr},
      {{"-f", " 512  "}, L, " 512", 5, false, false, nullptr},  // trailing blanks dropped
      {{"-f", "   "}, L, " ", 5, false, false, nullptr},        // blanks only: one blank
      {{"-f", "austin", "-f", "dallas"}, L, "DALLAS", 5, false, false, nullptr},  // the last wins
      {{"-l", "2"}, L, nullptr, 2, false, false, nullptr},
      {{"-l2"}, L, nullptr, 2, false, false, nullptr},
      {{"--listing", "countrycode"}, L, nullptr, 4, false, false, nullptr},
      {{"--listing=non"}, L, nullptr, 3, false, false, nullptr},
      {{"-t", "-f", "512"}, L, "512", 5, true, false, nullptr},
      {{"--tab", "-l", "a"}, L, nullptr, 1, true, false, nullptr},
      {{"-tf", "512"}, L, "512", 5, true, false, nullptr},  // clustered
      {{"-tl4"}, L, nullptr, 4, true, false, nullptr},
      {{"-f", "tx", "-l", "US/AreaCode", "-t"}, L, "TX", 2, true, false, nullptr},
      {{"-f", "512", "MONO"}, L, "512", 5, false, true, nullptr},
      {{"-f", "512", "my.dat", "mono"}, L, "512", 5, false, true, "my.dat"},
      {{"-f", "512", "--", "-name"}, L, "512", 5, false, false, "-name"},
      {{"-f", "512", "./-name"}, L, "512", 5, false, false, "./-name"},
      {{"-f", "512", "my.dat", "-l", "2"}, L, "512", 5, false, false, "my.dat"},  // after a word: words
      {{"--", "-h"}, F, nullptr, 5, false, false, "-h"},
      {{"--", "MONO"}, F, nullptr, 5, false, true, nullptr},
      {{"--"}, F, nullptr, 5, false, false, nullptr},
      {{"-"}, F, nullptr, 5, false, false, "-"},  // a lone dash is a word
      {{"K.DAT", "-h"}, F, nullptr, 5, false, false, "K.DAT"},
  };
  for (const Case& c : cases) {
    const CommandLine line = Parse(c.words);
    const std::string name = Joined(c.words);
    ASSERT_EQ(line.action, c.action) << name << ": " << line.error.View();
    EXPECT_EQ(line.hasSearch, c.search != nullptr) << name;
    if (c.search != nullptr) {
      EXPECT_EQ(line.searchText.View(), c.search) << name;
    }
    EXPECT_EQ(line.listing, c.listing) << name;
    EXPECT_EQ(line.tabSeparated, c.tab) << name;
    EXPECT_EQ(line.mono, c.mono) << name;
    EXPECT_EQ(line.dataPath.value_or("(none)"), c.path != nullptr ? c.path : "(none)") << name;
  }
}

TEST(CommandLineTest, UsageErrorsNameTheProblem) {
  struct Case {
    std::vector<const char*> words;
    const char* error;
  } cases[] = {
      {{"-x"}, "unknown option '-x'"},
      {{"-tx"}, "unknown option '-x'"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--find"}, "option '--find' needs a search text"},
      {{"-f"}, "option '-f' needs a search text"},
      {{"-t", "-l"}, "option '-l' needs a listing name"},
      {{"--listing"}, "option '--listing' needs a listing name"},
      {{"-f", ""}, "the search text is empty"},
      {{"--find="}, "the search text is empty"},
      {{"-f", "1234567890123456789012345"}, "the search text is longer than 24 characters"},
      {{"-f", "a\tb"}, "the search text holds a control character"},
      {{"-f", "a\x7f"}, "the search text holds a control character"},
      {{"-f", "\xff"}, "the search text holds a character the search box cannot take"},  // not UTF-8
      {{"-f", "\xe2\x82\xac"}, "the search text holds a character the search box cannot take"},  // the euro sign
      {{"-f", "\xe2\x98\xba"}, "the search text holds a character the search box cannot take"},  // code 1
      {{"-l", ""}, "the listing name is empty"},
      {{"-l", "6"}, "unknown listing '6' (AreaCodes, US/AreaCode, Non-US/A-Cd, CountryCode, DataBase or 1-5)"},
      {{"-l", "USA"}, "unknown listing 'USA' (AreaCodes, US/AreaCode, Non-US/A-Cd, CountryCode, DataBase or 1-5)"},
      {{"--tab=yes"}, "option '--tab' takes no value"},
      {{"--help=me"}, "option '--help' takes no value"},
      {{"-t"}, "option '-t' needs '-f TEXT' or '-l NAME'"},
      {{"-t", "K.DAT"}, "option '-t' needs '-f TEXT' or '-l NAME'"},
      {{"--bogus\x1b[2J"}, "unknown option '--bogus?[2J'"},  // no escape reaches the terminal
      {{"--bogus", "-h"}, "unknown option '--bogus'"},         // taken in order
  };
  for (const Case& c : cases) {
    const CommandLine line = Parse(c.words);
    EXPECT_EQ(line.action, CommandAction::UsageError) << Joined(c.words);
    EXPECT_EQ(line.error.View(), c.error) << Joined(c.words);
  }
}

// The text as the search box would take it: code page 437 codes, a to z upper-cased only, at most
// 24 characters counted as characters, not bytes.
TEST(CommandLineTest, SearchTextIsTakenAsTheSearchBoxTakesIt) {
  EXPECT_EQ(Parse({"-f", "Z\xc3\xbcrich"}).searchText.View(), "Z\x81RICH");  // u-umlaut is code 129
  EXPECT_EQ(Parse({"-f", "Z\x81rich"}, NotUtf8).searchText.View(), "Z\x81RICH");
  EXPECT_EQ(Parse({"-f", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"})
                .searchText.Length(),
            24u);  // 24 characters of two bytes each
  EXPECT_EQ(Parse({"-f", "\xc0\xaf"}).action, CommandAction::UsageError);  // an overlong '/'
  EXPECT_EQ(Parse({"-f", "\xc3"}).action, CommandAction::UsageError);      // cut short

  // The encoding is only asked when there is a text to read.
  static int asked = 0;
  const EncodingQuery counting = [] { return ++asked, true; };
  Parse({"-l", "2"}, counting);
  Parse({}, counting);
  EXPECT_EQ(asked, 0);
  Parse({"-f", "x"}, counting);
  EXPECT_EQ(asked, 1);
}

TEST(CommandLineTest, ListingNames) {
  struct Case {
    const char* name;
    int number;
  } cases[] = {
      {"AreaCodes", 1}, {"areacodes", 1}, {"a", 1},      {"AREA", 1},         {"US/AreaCode", 2},
      {"us", 2},        {"u", 2},         {"Non-US/A-Cd", 3}, {"non-us", 3},  {"CountryCode", 4},
      {"c", 4},         {"DataBase", 5},  {"DATABASE", 5}, {"1", 1},          {"5", 5},
      {"0", 0},         {"6", 0},         {"", 0},       {"AreaCodesX", 0},   {"x", 0},
      {"us/areacode ", 0}, {"12", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ListingNumber(c.name), c.number) << c.name;
}

}  // namespace
}  // namespace kestrun
