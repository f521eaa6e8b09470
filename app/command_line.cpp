#include "app/command_line.h"

#include <cstdint>

#include "app/listing_names.h"
#include "console/cp437.h"
#include "console/upper_case.h"

namespace kestrun {

namespace {

// Only these two spellings choose the monochrome scheme; "Mono" is a file name.
bool IsMonoWord(std::string_view word) { return word == "MONO" || word == "mono"; }

constexpr int kLowestTypedCode = 32;  // the line editor stores codes 32 to 255 and ignores the rest
constexpr unsigned char kDelete = 127;

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (UpperCase(text[i]) != UpperCase(prefix[i])) return false;
  return true;
}

// One UTF-8 character from the front of `text`, which it consumes; -1 for a malformed one.
long TakeUtf8(std::string_view& text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  int extra = 0;
  long value = 0;
  long least = 0;  // the smallest value of that length: anything below is an overlong form
  if (lead < 0x80) {
    value = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, value = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, value = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, value = lead & 0x07, least = 0x10000;
  } else {
    text.remove_prefix(1);
    return -1;
  }
  text.remove_prefix(1);
  for (int i = 0; i < extra; ++i) {
    if (text.empty() || (static_cast<unsigned char>(text[0]) & 0xC0) != 0x80) return -1;
    value = (value << 6) | (static_cast<unsigned char>(text[0]) & 0x3F);
    text.remove_prefix(1);
  }
  return value < least || value > 0x10FFFF ? -1 : value;
}

// The search text as the search box would hand it over, or the problem with it.
std::string_view TakeSearchText(std::string_view given, bool utf8, FixedText<kSearchWidth>& text) {
  text.Clear();
  if (given.empty()) return "the search text is empty";
  int length = 0;
  while (!given.empty()) {
    const auto byte = static_cast<unsigned char>(given[0]);
    if (byte < kLowestTypedCode || byte == kDelete) return "the search text holds a control character";
    int code = byte;
    if (utf8) {
      const long codePoint = TakeUtf8(given);
      code = codePoint < 0 ? -1 : Cp437FromCodePoint(static_cast<char32_t>(codePoint));
      if (code < kLowestTypedCode) return "the search text holds a character the search box cannot take";
    } else {
      given.remove_prefix(1);
    }
    if (++length > kSearchWidth) return "the search text is longer than 24 characters";
    text.Append(UpperCase(static_cast<char>(code)));
  }
  // Trailing blanks are dropped; blanks only leave one blank, as Enter on an empty box does.
  std::string_view kept = text.View();
  while (kept.size() > 1 && kept.back() == ' ') kept.remove_suffix(1);
  text.Assign(FixedText<kSearchWidth>(kept));
  return {};
}

// Every option, in both spellings. An option with a value name takes the next word as its value
// (or the rest of its own word: -fTEXT, --find=TEXT).
enum class Option { Find, Listing, Tab, Help, Version };
struct OptionForm {
  char shortName;
  std::string_view longName;
  Option option;
  std::string_view valueName;  // empty: the option takes no value
};
constexpr OptionForm kOptions[] = {
    {'f', "find", Option::Find, "a search text"},
    {'l', "listing", Option::Listing, "a listing name"},
    {'t', "tab", Option::Tab, {}},
    {'h', "help", Option::Help, {}},
    {'V', "version", Option::Version, {}},
};

const OptionForm* ShortOption(char name) {
  for (const OptionForm& form : kOptions)
    if (form.shortName == name) return &form;
  return nullptr;
}

const OptionForm* LongOption(std::string_view name) {
  for (const OptionForm& form : kOptions)
    if (form.longName == name) return &form;
  return nullptr;
}

class Parser {
 public:
  Parser(int count, const char* const* arguments, EncodingQuery isUtf8)
      : count_(count), arguments_(arguments), isUtf8_(isUtf8) {}

  CommandLine Parse() {
    int index = 0;
    for (; index < count_; ++index) {
      const std::string_view word = arguments_[index];
      if (word == "--") {
        ++index;
        break;
      }
      if (word.size() < 2 || word[0] != '-') break;  // the options end; "-" is a word
      const bool finished = word[1] == '-' ? TakeLong(word.substr(2), index) : TakeShorts(word, index);
      if (finished) return line_;
    }
    TakeWords(count_ - index, arguments_ + index);
    if (line_.hasSearch || sawListing_) {
      line_.action = CommandAction::Lookup;
    } else if (line_.tabSeparated) {
      Fail("option '-t' needs '-f TEXT' or '-l NAME'");
    }
    return line_;
  }

 private:
  // Each Take returns true when the parse is over: help, version or a usage error.

  // --name or --name=value, without the dashes.
  bool TakeLong(std::string_view word, int& index) {
    const std::size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);
    const OptionForm* form = LongOption(name);
    if (form == nullptr) return Fail("unknown option '--", word, "'");
    if (equals != std::string_view::npos) {
      if (form->valueName.empty()) return Fail("option '--", name, "' takes no value");
      return Take(*form, word.substr(equals + 1));
    }
    if (form->valueName.empty()) return Take(*form, {});
    if (!NextWord(index, "--", name, *form)) return true;
    return Take(*form, arguments_[index]);
  }

  // -x, a cluster of them (-tf), or one with its value attached (-fTEXT).
  bool TakeShorts(std::string_view word, int& index) {
    for (std::size_t at = 1; at < word.size(); ++at) {
      const OptionForm* form = ShortOption(word[at]);
      if (form == nullptr) return Fail("unknown option '-", word.substr(at, 1), "'");
      if (form->valueName.empty()) {
        if (Take(*form, {})) return true;
        continue;
      }
      if (at + 1 < word.size()) return Take(*form, word.substr(at + 1));
      if (!NextWord(index, "-", word.substr(at, 1), *form)) return true;
      return Take(*form, arguments_[index]);
    }
    return false;
  }

  // Moves to the word after an option that needs a value; false (a usage error) when there is none.
  bool NextWord(int& index, std::string_view dashes, std::string_view name, const OptionForm& form) {
    if (index + 1 < count_) {
      ++index;
      return true;
    }
    Fail(dashes.size() == 1 ? "option '-" : "option '--", name, "' needs ");
    line_.error.Append(form.valueName);
    return false;
  }

  bool Take(const OptionForm& form, std::string_view value) {
    switch (form.option) {
      case Option::Help:
        line_.action = CommandAction::Help;
        return true;
      case Option::Version:
        line_.action = CommandAction::Version;
        return true;
      case Option::Tab:
        line_.tabSeparated = true;
        return false;
      case Option::Find: {
        line_.hasSearch = true;
        const std::string_view problem = TakeSearchText(value, isUtf8_(), line_.searchText);
        return problem.empty() ? false : Fail(problem);
      }
      case Option::Listing:
        sawListing_ = true;
        line_.listing = ListingNumber(value);
        if (line_.listing != 0) return false;
        if (value.empty()) return Fail("the listing name is empty");
        return Fail("unknown listing '", value,
                    "' (AreaCodes, US/AreaCode, Non-US/A-Cd, CountryCode, DataBase or 1-5)");
    }
    return false;
  }

  // The words after the options: the data file and MONO.
  void TakeWords(int count, const char* const* words) {
    if (count >= 1 && IsMonoWord(words[0])) line_.mono = true;
    if (count >= 2 && IsMonoWord(words[1])) line_.mono = true;
    // Argument 2 is never a path.
    if (count >= 1 && !IsMonoWord(words[0])) line_.dataPath = words[0];
  }

  // A usage error; the words quoted from the command line have their control bytes shown as '?',
  // so that the message cannot act on the terminal it is read on.
  bool Fail(std::string_view before, std::string_view quoted = {}, std::string_view after = {}) {
    line_.action = CommandAction::UsageError;
    line_.error.Assign(before);
    for (char ch : quoted) {
      const auto byte = static_cast<unsigned char>(ch);
      line_.error.Append(byte < kLowestTypedCode || byte == kDelete ? '?' : ch);
    }
    line_.error.Append(after);
    return true;
  }

  int count_;
  const char* const* arguments_;
  EncodingQuery isUtf8_;
  CommandLine line_;
  bool sawListing_ = false;
};

}  // namespace

int ListingNumber(std::string_view name) {
  if (name.size() == 1 && name[0] >= '1' && name[0] <= '5') return name[0] - '0';
  if (name.empty()) return 0;
  int found = 0;
  for (std::size_t i = 0; i < kListingNames.size(); ++i) {
    if (!StartsWithIgnoringCase(kListingNames[i], name)) continue;
    if (found != 0) return 0;  // a prefix of two names names neither
    found = static_cast<int>(i) + 1;
  }
  return found;
}

CommandLine ParseCommandLine(int count, const char* const* arguments, EncodingQuery isUtf8) {
  return Parser(count, arguments, isUtf8).Parse();
}

}  // namespace kestrun
