#include "data/text_rule.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "console/byte_words.h"
#include "console/upper_case.h"

namespace kestrun {

namespace {

constexpr std::array<std::string_view, 51> StateAbbreviationList = {
    "AK", "AL", "AR", "AZ", "CA", "CO", "CT", "DC", "DE", "FL", "GA", "HI", "IA",
    "ID", "IL", "IN", "KS", "KY", "LA", "MA", "MD", "ME", "MI", "MN", "MO", "MS",
    "MT", "NC", "ND", "NE", "NH", "NJ", "NM", "NV", "NY", "OH", "OK", "OR", "PA",
    "RI", "SC", "SD", "TN", "TX", "UT", "VA", "VT", "WA", "WI", "WV", "WY"};

constexpr std::array<std::string_view, 13> ProvinceAbbreviationList = {
    "AB", "BC", "MB", "NB", "NL", "NS", "NT", "NU", "ON", "PE", "QC", "SK", "YT"};

// Code + Kind + State + Description.
constexpr std::size_t kJoinedWidth = 3 + 1 + 2 + 32;
// In a line whose Code has 3 characters and Kind 1, the State starts here (0-based).
constexpr std::size_t kStateOffset = 4;

// The joined text, in whole 8-byte words.
constexpr std::size_t kJoinedWords = (kJoinedWidth + 7) / 8;
using Joined = std::array<char, 8 * kJoinedWords>;

// The characters from `chars` on, `count` (at most 8) of them, as the low bytes of a word (on a
// little-endian machine). Put together in a register: a copy into a word in memory read back
// whole would wait as above.
template <std::size_t Count>
std::uint64_t LoadLow(const char* chars) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < Count; ++i) word |= std::uint64_t{static_cast<unsigned char>(chars[i])} << (8 * i);
  return word;
}

// JoinUpper for the usual line (a Code of 3, a Kind of 1 and a State of 2) on a little-endian
// machine: each word is put together from the fields in registers, upper-cased and stored once.
// A word read back from several narrower copies would wait for each of them (a store reaches a
// load early only when it covers the whole load), and that wait was most of a search's time.
template <std::size_t Words>
std::size_t JoinUsualUpper(const AreaRecord& line, Joined& joined) {
  const char* const description = line.Description.View().data();
  const std::uint64_t head = LoadLow<3>(line.Code.View().data()) | LoadLow<1>(line.Kind.View().data()) << 24 |
                             LoadLow<2>(line.State.View().data()) << 32 | LoadLow<2>(description) << 48;
  words::Store(joined.data(), words::UpperCaseWord(head));
  if constexpr (Words > 1) {
    static_assert(Words == kJoinedWords, "the head word, then the description's characters 2 to 31");
    for (std::size_t word = 1; word < 4; ++word)
      words::Store(joined.data() + 8 * word, words::UpperCaseWord(words::Load(description + 8 * word - 6)));
    words::Store(joined.data() + 32, words::UpperCaseWord(words::Load(description + 24) >> 16));  // 26 to 31
  }
  return 6 + line.Description.Length();
}

// The line's four fields joined as stored into `joined`, correct and upper-cased in its first
// `Words` 8-byte words; returns the joined length. Other lines than the usual one: each field is
// copied at its full width (or as far as those words reach), the next laid over what lies past
// its length, and the text upper-cased a word at a time.
template <std::size_t Words>
std::size_t JoinUpper(const AreaRecord& line, Joined& joined) {
  static_assert(Words <= kJoinedWords);
  if constexpr (std::endian::native == std::endian::little) {
    if (line.Code.Length() == 3 && line.Kind.Length() == 1 && line.State.Length() == 2)
      return JoinUsualUpper<Words>(line, joined);
  }
  std::size_t length = 0;
  const auto put = [&](const auto& field) {
    constexpr std::size_t kWidth = std::remove_reference_t<decltype(field)>::Capacity;
    std::memcpy(joined.data() + length, field.View().data(), std::min(kWidth, Words * 8));
    length += field.Length();
  };
  put(line.Code);
  put(line.Kind);
  put(line.State);
  put(line.Description);
  for (std::size_t at = 0; at < Words * 8; at += 8)
    words::Store(joined.data() + at, words::UpperCaseWord(words::Load(joined.data() + at)));
  return length;
}

// Where `search` (not empty) first stands in the first `length` characters of `text`, or npos.
// Eight positions at a time are first tested for the search's first character: most hold none.
// A longer text is looked at further only where its second character follows too.
std::size_t FindFirst(const Joined& text, std::size_t length, std::string_view search) {
  if (search.size() > length) return std::string_view::npos;
  const std::size_t last = length - search.size();  // the last position where it fits
  const char first = search[0];
  const char second = search.size() > 1 ? search[1] : '\0';
  const std::string_view rest = search.substr(std::min<std::size_t>(search.size(), 2));
  const auto standsAt = [&](std::size_t at) {
    return search.size() == 1 ||
           (text[at + 1] == second && std::equal(rest.begin(), rest.end(), text.begin() + static_cast<std::ptrdiff_t>(at) + 2));
  };
  for (std::size_t block = 0; block <= last; block += 8) {
    std::uint64_t places = words::BytesBelow(words::Load(text.data() + block) ^ (words::kOnes * static_cast<unsigned char>(first)), 1);
    if (places == 0) continue;
    if constexpr (std::endian::native == std::endian::little) {
      // The flags from the lowest up, in the characters' order; every place of the first
      // character is flagged.
      for (; places != 0; places &= places - 1) {
        const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(places) / 8);
        if (at > last) break;
        if (text[at] == first && standsAt(at)) return at;
      }
    } else {
      for (std::size_t at = block; at < std::min(block + 8, last + 1); ++at)
        if (text[at] == first && standsAt(at)) return at;
    }
  }
  return std::string_view::npos;
}

// `pair` (two characters) found first at the State's place: there, and at none before it.
bool FoundFirstAtState(const Joined& text, std::size_t length, std::string_view pair) {
  if (length < kStateOffset + 2) return false;
  const auto standsAt = [&](std::size_t at) { return text[at] == pair[0] && text[at + 1] == pair[1]; };
  if (!standsAt(kStateOffset)) return false;
  for (std::size_t at = 0; at < kStateOffset; ++at)
    if (standsAt(at)) return false;
  return true;
}

// Every two-letter text of the two lists, by its letters: a search asks this once, rather than
// comparing with each of the 64.
class LetterPairs {
 public:
  constexpr LetterPairs() {
    for (std::string_view pair : StateAbbreviationList) Add(pair);
    for (std::string_view pair : ProvinceAbbreviationList) Add(pair);
  }
  constexpr bool Holds(std::string_view text) const {
    return text.size() == 2 && IsLetter(text[0]) && IsLetter(text[1]) && bits_[Index(text)];
  }

 private:
  static constexpr bool IsLetter(char ch) { return ch >= 'A' && ch <= 'Z'; }
  static constexpr std::size_t Index(std::string_view pair) {
    return static_cast<std::size_t>(pair[0] - 'A') * 26 + static_cast<std::size_t>(pair[1] - 'A');
  }
  constexpr void Add(std::string_view pair) { bits_[Index(pair)] = true; }

  std::array<bool, 26 * 26> bits_{};
};

constexpr LetterPairs kStateColumnTexts{};

}  // namespace

const std::array<std::string_view, 51> StateAbbreviations = StateAbbreviationList;
const std::array<std::string_view, 13> ProvinceAbbreviations = ProvinceAbbreviationList;

bool IsStateColumnText(std::string_view text) { return kStateColumnTexts.Holds(text); }

TextRule::TextRule(std::string_view search)
    : search_(search),
      stateColumnOnly_(search.size() == 2 && IsStateColumnText(search)),
      usualLine_(StateHeadTest(0, 0, 0, true)),
      stateAtPlace_(stateColumnOnly_ ? StateHeadTest(search[0], search[1], kCaseless, true) : usualLine_) {
  if (stateColumnOnly_) {
    firstEverywhere_ = words::kOnes * static_cast<unsigned char>(search[0]);
    secondEverywhere_ = words::kOnes * static_cast<unsigned char>(search[1]);
  }
}

bool TextRule::MatchesJoined(const AreaRecord& line) const {
  if (search_.empty()) return false;
  Joined joined{};
  // Only the first place the text is found counts: a state text found first elsewhere is no
  // state match, even when it also stands in the State column. The characters up to the State's
  // end, all in the first word, decide that.
  if (stateColumnOnly_) return FoundFirstAtState(joined, JoinUpper<1>(line, joined), search_);
  const std::size_t length = JoinUpper<kJoinedWords>(line, joined);
  return FindFirst(joined, length, search_) != std::string_view::npos;
}

bool TextRuleMatches(const AreaRecord& line, std::string_view search) { return TextRule(search).Matches(line); }

}  // namespace kestrun
