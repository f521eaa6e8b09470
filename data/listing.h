#pragma once
// Which records a listing holds: selected by the listing's ViewMode, then by the search text.
// This is the one place a listing is built; every screen and lookup that lists records calls it.

#include <array>
#include <cstdint>
#include <string_view>

#include "console/fixed_text.h"
#include "data/record_store.h"
#include "data/text_rule.h"

namespace kestrun {

constexpr int kSearchWidth = 24;

// The record a listing shows in the places that fill it up to 16 entries: every field blank.
constexpr AreaRecord BlankRecord() {
  AreaRecord blank;
  blank.Code.Assign("   ");
  blank.Kind.Assign(" ");
  blank.State.Assign("  ");
  blank.Description.AppendCopies(' ', decltype(blank.Description)::Capacity);
  return blank;
}
inline constexpr AreaRecord kBlankRecord = BlankRecord();

// An entry of a listing: the index of a line of the record table, or kBlankEntry.
using ListingEntry = std::uint16_t;
inline constexpr ListingEntry kBlankEntry = 0xFFFF;
static_assert(kMaxRecords < kBlankEntry);

// The listing a list view shows, and the search that builds it. It keeps where its lines stand
// in the record table rather than copies of them: a build writes two bytes an entry, and the
// listing takes one page of memory rather than eight.
struct Listing {
  std::array<ListingEntry, kMaxRecords> ResultList{};
  const AreaRecord* Lines = nullptr;  // the record table of the last build
  int ResultCount = 0;
  int EntryCount = 0;  // the entries before the blank records that fill a listing up to 16
  FixedText<kSearchWidth> SearchText;
  int SearchLength = 0;

  // Entry `index` (0-based, below ResultCount).
  const AreaRecord& Entry(int index) const {
    const ListingEntry entry = ResultList[static_cast<std::size_t>(index)];
    return entry == kBlankEntry ? kBlankRecord : Lines[entry];
  }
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
// listing to 16 blank records, and ends the search (SearchLength := 0). The listing refers to
// `records` until the next build.
//
// Without a search the listing holds every line whose Kind passes. With one it holds whole
// groups (a record and the "ZZ" continuation lines under it, in file order) whose record passes
// the Kind test and one of whose lines the text rule matches. When that lists nothing and the
// search text is a phone number, it holds instead the groups of the number's code.
void BuildListing(Listing& listing, const RecordStore& records, ViewMode mode);

}  // namespace kestrun
