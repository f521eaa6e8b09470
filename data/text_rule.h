#pragma once
// The search rule for one line of the data file taken alone: does its text hold the search text?

#include <array>
#include <bit>
#include <cstddef>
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
  bool Matches(const AreaRecord& line) const {
    if constexpr (std::endian::native == std::endian::little) {
      if (stateColumnOnly_) {
        const std::uint64_t head = LineHeadTest::HeadOf(line);
        if (stateAtPlace_.Passes(head)) return !StandsBeforeState(line);
        if (usualLine_.Passes(head)) return false;
      }
      return MatchesJoined(line);
    } else {
      return MayMatch(line) && MatchesJoined(line);
    }
  }

 private:
  static constexpr std::uint8_t kCaseless = 0xDF;

  bool MatchesJoined(const AreaRecord& line) const;

  // Bit 7 set in each byte of `word` that is zero, and in no other.
  static constexpr std::uint64_t ZeroBytes(std::uint64_t word) {
    return ~(((word & ~words::kHighs) + ~words::kHighs) | word) & words::kHighs;
  }
  // For the usual line whose State is the state text: the text stands before the State as well
  // (in the Code, or across Code, Kind and State), where the joined line holds it first. The
  // record's first eight bytes, read as one word (little-endian), hold the Code's three
  // characters and length, the Kind's character and length and the State's characters: the
  // lengths taken out, the first five joined characters lie in bytes 0 to 4, each place of the
  // text's first and second letters is marked in one step, and the text starts where the first
  // is followed by the second.
  bool StandsBeforeState(const AreaRecord& line) const {
    static_assert(offsetof(AreaRecord, Code) == 0 && decltype(AreaRecord::Code)::LengthOffset() == 3);
    static_assert(offsetof(AreaRecord, Kind) == 4 && offsetof(AreaRecord, State) == 6 && sizeof(AreaRecord) >= 8);
    const std::uint64_t raw = words::Load(&line);
    const std::uint64_t chars =
        ((raw & 0xFFFFFFu) | ((raw >> 8) & 0xFF000000u) | ((raw >> 16) & 0xFF00000000u)) & (words::kOnes * kCaseless);
    const std::uint64_t starts = ZeroBytes(chars ^ firstEverywhere_) & (ZeroBytes(chars ^ secondEverywhere_) >> 8);
    return (starts & 0x80808080u) != 0;  // a start at 0 to 3
  }

  std::string_view search_;
  bool stateColumnOnly_;  // a state or province abbreviation
  LineHeadTest usualLine_;
  LineHeadTest stateAtPlace_;  // the usual line with the search text as its State
  std::uint64_t firstEverywhere_ = 0, secondEverywhere_ = 0;  // a state text's letters in every byte
};

}  // namespace kestrun
