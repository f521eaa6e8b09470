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

}  // namespace kestrun
