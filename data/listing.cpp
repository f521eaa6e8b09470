#include "data/listing.h"

#include <algorithm>
#include <cstddef>

#include "console/upper_case.h"

namespace kestrun {

const std::array<std::string_view, 51> StateAbbreviations = {
    "AK", "AL", "AR", "AZ", "CA", "CO", "CT", "DC", "DE", "FL", "GA", "HI", "IA",
    "ID", "IL", "IN", "KS", "KY", "LA", "MA", "MD", "ME", "MI", "MN", "MO", "MS",
    "MT", "NC", "ND", "NE", "NH", "NJ", "NM", "NV", "NY", "OH", "OK", "OR", "PA",
    "RI", "SC", "SD", "TN", "TX", "UT", "VA", "VT", "WA", "WI", "WV", "WY"};

namespace {

constexpr int kMinimumListing = 16;
// Code + Kind + State + Description.
constexpr std::size_t kJoinedWidth = 3 + 1 + 2 + 32;
// In a record whose Code has 3 characters and Kind 1, the State starts here (1-based).
constexpr std::size_t kStatePosition = 5;

// std::string_view compares by character code (as unsigned bytes), and the empty text is less than
// any other: exactly the order the listings select on.
bool KindPasses(ViewMode mode, std::string_view kind) {
  switch (mode) {
    case AllAreaCodes: return kind < "3";
    case UsAreaCodes: return kind == "1";
    case NonUsAreaCodes: return kind == "2";
    case CountryCodes: return kind == "3";
    case WholeDatabase: return kind < "9";
  }
  return false;
}

void Append(Listing& listing, const AreaRecord& record) {
  if (listing.ResultCount >= kMaxRecords) return;
  listing.ResultList[listing.ResultCount++] = record;
}

// The record's four fields joined as stored, upper-cased, into `joined`; returns its length.
std::size_t JoinUpper(const AreaRecord& record, std::array<char, kJoinedWidth>& joined) {
  std::size_t length = 0;
  for (std::string_view field : {record.Code.View(), record.Kind.View(), record.State.View(),
                                 record.Description.View()}) {
    for (char ch : field) joined[length++] = UpperCase(ch);
  }
  return length;
}

bool IsStateAbbreviation(std::string_view text) {
  return std::find(StateAbbreviations.begin(), StateAbbreviations.end(), text) !=
         StateAbbreviations.end();
}

constexpr AreaRecord BlankRecord() {
  AreaRecord blank;
  blank.Code.Assign("   ");
  blank.Kind.Assign(" ");
  blank.State.Assign("  ");
  for (std::size_t i = 0; i < decltype(blank.Description)::Capacity; ++i) blank.Description.Append(' ');
  return blank;
}
constexpr AreaRecord kBlankRecord = BlankRecord();

}  // namespace

void AddIfMatching(Listing& listing, const AreaRecord& record) {
  const int searchLength = std::clamp(listing.SearchLength, 0, static_cast<int>(listing.SearchText.Length()));
  if (searchLength == 0) {
    Append(listing, record);
    return;
  }
  const std::string_view search = listing.SearchText.View().substr(0, static_cast<std::size_t>(searchLength));
  std::array<char, kJoinedWidth> joined{};
  const std::string_view text(joined.data(), JoinUpper(record, joined));
  const std::size_t found = text.find(search);
  if (found == std::string_view::npos) return;
  const std::size_t position = found + 1;

  // A two-letter state abbreviation only counts in the State column; any other two-character
  // text, and every text of another length, matches anywhere.
  if (searchLength == 2 && position != kStatePosition && IsStateAbbreviation(search)) return;
  Append(listing, record);
}

void BuildListing(Listing& listing, const RecordStore& records, ViewMode mode) {
  listing.ResultCount = 0;
  const int count = std::clamp(records.RecordCount, 0, kMaxRecords);
  for (int i = 0; i < count; ++i) {
    const AreaRecord& record = records.RecordTable[i];
    if (KindPasses(mode, record.Kind.View())) AddIfMatching(listing, record);
  }
  listing.EntryCount = listing.ResultCount;
  while (listing.ResultCount < kMinimumListing) Append(listing, kBlankRecord);
  listing.SearchLength = 0;
}

}  // namespace kestrun
