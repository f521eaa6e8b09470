#include "data/text_rule.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "console/byte_words.h"
#include "console/upper_case.h"

namespace kestrun {

const std::array<std::string_view, 51> StateAbbreviations = {
    "AK", "AL", "AR", "AZ", "CA", "CO", "CT", "DC", "DE", "FL", "GA", "HI", "IA",
    "ID", "IL", "IN", "KS", "KY", "LA", "MA", "MD", "ME", "MI", "MN", "MO", "MS",
    "MT", "NC", "ND", "NE", "NH", "NJ", "NM", "NV", "NY", "OH", "OK", "OR", "PA",
    "RI", "SC", "SD", "TN", "TX", "UT", "VA", "VT", "WA", "WI", "WV", "WY"};

const std::array<std::string_view, 13> ProvinceAbbreviations = {
    "AB", "BC", "MB", "NB", "NL", "NS", "NT", "NU", "ON", "PE", "QC", "SK", "YT"};

namespace {

// Code + Kind + State + Description.
constexpr std::size_t kJoinedWidth = 3 + 1 + 2 + 32;
// In a line whose Code has 3 characters and Kind 1, the State starts here (0-based).
constexpr std::size_t kStateOffset = 4;

// The joined text, in whole 8-byte words with room for the last word a search reads.
using Joined = std::array<char, 40>;
static_assert(kJoinedWidth <= std::tuple_size_v<Joined>);

// The line's four fields joined as stored into `joined`, correct and upper-cased in its first
// `Words` 8-byte words; returns the joined length. Each field is copied at its full width (or as
// far as those words reach), the next laid over what lies past its length, and the text is
// upper-cased a word at a time: fixed-size copies, no loop a character.
template <std::size_t Words>
std::size_t JoinUpper(const AreaRecord& line, Joined& joined) {
  static_assert(Words * 8 <= std::tuple_size_v<Joined>);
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
std::size_t FindFirst(const Joined& text, std::size_t length, std::string_view search) {
  if (search.size() > length) return std::string_view::npos;
  const std::size_t last = length - search.size();  // the last position where it fits
  const std::string_view rest = search.substr(1);
  for (std::size_t block = 0; block <= last; block += 8) {
    if (!words::HoldsByte(words::Load(text.data() + block), static_cast<unsigned char>(search[0]))) continue;
    const std::size_t end = std::min(block + 8, last + 1);
    for (std::size_t at = block; at < end; ++at)
      if (text[at] == search[0] && std::string_view(text.data() + at + 1, rest.size()) == rest) return at;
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

template <std::size_t N>
bool Holds(const std::array<std::string_view, N>& list, std::string_view text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

bool IsStateColumnText(std::string_view text) {
  return Holds(StateAbbreviations, text) || Holds(ProvinceAbbreviations, text);
}

TextRule::TextRule(std::string_view search)
    : search_(search), stateColumnOnly_(search.size() == 2 && IsStateColumnText(search)) {}

bool TextRule::MatchesJoined(const AreaRecord& line) const {
  if (search_.empty()) return false;
  Joined joined{};
  // Only the first place the text is found counts: a state text found first elsewhere is no
  // state match, even when it also stands in the State column. The characters up to the State's
  // end, all in the first word, decide that.
  if (stateColumnOnly_) return FoundFirstAtState(joined, JoinUpper<1>(line, joined), search_);
  const std::size_t length = JoinUpper<std::tuple_size_v<Joined> / 8>(line, joined);
  return FindFirst(joined, length, search_) != std::string_view::npos;
}

bool TextRuleMatches(const AreaRecord& line, std::string_view search) { return TextRule(search).Matches(line); }

}  // namespace kestrun
