#pragma once
// Which records a listing holds: selected by the listing's ViewMode, then by the search text.
// This is the one place a listing is built; every screen and lookup that lists records calls it.

#include <array>
#include <string_view>

#include "console/fixed_text.h"
#include "data/record_store.h"
#include "data/text_rule.h"

namespace kestrun {

constexpr int kSearchWidth = 24;

// The listing a list view shows, and the search that builds it.
struct Listing {
  std::array<AreaRecord, kMaxRecords> ResultList{};
  int ResultCount = 0;
  int EntryCount = 0;  // the entries before the blank records that fill a listing up to 16
  FixedText<kSearchWidth> SearchText;
  int SearchLength = 0;
};

enum ViewMode : int {
  AllAreaCodes = 1,
  UsAreaCodes = 2,
  NonUsAreaCodes = 3,
  CountryCodes = 4,
  WholeDatabase = 5,
};

// The Kind test of each listing, by character code: the empty Kind is below every other.
bool KindPasses(ViewMode mode, std::string_view kind);

// Fills ResultList and ResultCount from RecordTable for `mode` and the current search, pads the
// listing to 16 blank records, and ends the search (SearchLength := 0).
//
// Without a search the listing holds every line whose Kind passes. With one it holds whole
// groups (a record and the "ZZ" continuation lines under it, in file order) whose record passes
// the Kind test and one of whose lines the text rule matches. When that lists nothing and the
// search text is a phone number, it holds instead the groups of the number's code.
void BuildListing(Listing& listing, const RecordStore& records, ViewMode mode);

}  // namespace kestrun
