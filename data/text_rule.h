#pragma once
// The search rule for one line of the data file taken alone: does its text hold the search text?

#include <array>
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
  bool Matches(const AreaRecord& line) const {
    // In the usual line (a Code of 3, a Kind of 1, a State of 2) the State is at its place: for a
    // state text, a State that is not it rules the line out at once. Most lines go this way.
    if (stateColumnOnly_ && line.Code.Length() == 3 && line.Kind.Length() == 1 && line.State.Length() == 2 &&
        (UpperCase(line.State[0]) != search_[0] || UpperCase(line.State[1]) != search_[1]))
      return false;
    return MatchesJoined(line);
  }

 private:
  bool MatchesJoined(const AreaRecord& line) const;

  std::string_view search_;
  bool stateColumnOnly_;  // a state or province abbreviation
};

}  // namespace kestrun
