#pragma once
// One line of the data file, split into its four fixed-width fields.

#include "console/fixed_text.h"

namespace kestrun {

constexpr int kMaxRecords = 760;

struct AreaRecord {
  FixedText<3> Code;          // an area code or a country dialling code
  FixedText<1> Kind;          // "1" US area code, "2" other North American, "3" country code, ...
  FixedText<2> State;         // a state abbreviation, or "YY" (none shown) or "ZZ" (continuation line)
  FixedText<32> Description;  // blanks exactly as read
};

// The display markers of the State column: a continuation line ("ZZ") belongs to the record above
// it and shows neither code nor state; "YY" shows no state.
// Tested character by character: every listing and every page shown asks this of each line.
constexpr bool StateIs(const AreaRecord& line, char first, char second) {
  return line.State.Length() == 2 && line.State[0] == first && line.State[1] == second;
}
constexpr bool IsContinuation(const AreaRecord& line) { return StateIs(line, 'Z', 'Z'); }
constexpr bool HidesState(const AreaRecord& line) { return IsContinuation(line) || StateIs(line, 'Y', 'Y'); }

}  // namespace kestrun
