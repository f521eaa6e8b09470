#pragma once
// The search rule for one line of the data file taken alone: does its text hold the search text?

#include <array>
#include <cstdint>
#include <string_view>

#include "console/upper_case.h"
#include "data/area_record.h"

namespace kestrun {

// The 51 United States abbreviations (the states and DC), and Canada's 13 provinces and
// territories. A search for one of them matches only in the State column.
extern const std::array<std::string_view, 51> StateAbbreviations;
extern const std::array<std::string_view, 13> ProvinceAbbreviations;

bool IsStateColumnText(std::string_view text);

// The line's Code, Kind, State and Description joined as stored, upper-cased, hold `search` (an
// upper-case text of at least one character). A two-character search that is a state or province
// abbreviation counts only where it stands in the State column of a line with a three-character
// Code and a one-character Kind; every other text counts anywhere.
bool TextRuleMatches(const AreaRecord& line, std::string_view search);

// The same rule made ready once for one search text, for a pass over many lines.
class TextRule {
 public:
  explicit TextRule(std::string_view search);
  // False only for a line that Matches turns down, on one word of the record. In the usual line
  // (a Code of 3, a Kind of 1, a State of 2) the State is at its place: for a state text, a State
  // that is not it rules the line out at once, and most lines go this way. A state text is
  // upper-case letters, and a character upper-cases to such a letter exactly when it equals it
  // with bit 5 (the case bit) cleared.
  bool MayMatch(const AreaRecord& line) const {
    if (!stateColumnOnly_) return true;
    const std::uint64_t head = LineHeadTest::HeadOf(line);
    return stateAtPlace_.Passes(head) || !usualLine_.Passes(head);
  }
  bool Matches(const AreaRecord& line) const { return MayMatch(line) && MatchesJoined(line); }

 private:
  static constexpr std::uint8_t kCaseless = 0xDF;

  bool MatchesJoined(const AreaRecord& line) const;

  std::string_view search_;
  bool stateColumnOnly_;  // a state or province abbreviation
  LineHeadTest usualLine_;
  LineHeadTest stateAtPlace_;  // the usual line with the search text as its State
};

}  // namespace kestrun
