#pragma once
// Which records a listing holds: selected by the listing's ViewMode, then by the search text.

#include <array>
#include <string_view>

#include "console/fixed_text.h"
#include "data/record_store.h"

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

extern const std::array<std::string_view, 51> StateAbbreviations;

// Fills ResultList and ResultCount from RecordTable for `mode` and the current search, pads the
// listing to 16 blank records, and ends the search (SearchLength := 0).
void BuildListing(Listing& listing, const RecordStore& records, ViewMode mode);
// The search rule for one record: appends it to ResultList when it passes.
void AddIfMatching(Listing& listing, const AreaRecord& record);

}  // namespace kestrun
