#include "data/text_rule.h"

#include <algorithm>
#include <cstddef>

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

// The line's four fields joined as stored, upper-cased, into `joined`; returns its length.
std::size_t JoinUpper(const AreaRecord& line, std::array<char, kJoinedWidth>& joined) {
  std::size_t length = 0;
  for (std::string_view field : {line.Code.View(), line.Kind.View(), line.State.View(), line.Description.View()}) {
    for (char ch : field) joined[length++] = UpperCase(ch);
  }
  return length;
}

template <std::size_t N>
bool Holds(const std::array<std::string_view, N>& list, std::string_view text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

bool IsStateColumnText(std::string_view text) {
  return Holds(StateAbbreviations, text) || Holds(ProvinceAbbreviations, text);
}

bool TextRuleMatches(const AreaRecord& line, std::string_view search) {
  if (search.empty()) return false;
  std::array<char, kJoinedWidth> joined{};
  const std::string_view text(joined.data(), JoinUpper(line, joined));
  const std::size_t found = text.find(search);
  if (found == std::string_view::npos) return false;
  // Only the first place the text is found counts: a state text found first elsewhere is no
  // state match, even when it also stands in the State column.
  return search.size() != 2 || found == kStateOffset || !IsStateColumnText(search);
}

}  // namespace kestrun
