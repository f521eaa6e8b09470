#include "data/listing.h"

#include <algorithm>
#include <cstddef>
#include <span>

#include "data/phone_number.h"

namespace kestrun {

namespace {

constexpr int kMinimumListing = 16;

using Table = std::span<const AreaRecord>;

// Where a build puts its entries: ResultList, up to its size, each line by its place in `table`.
struct ResultWriter {
  std::span<ListingEntry> entries;
  int& count;
  const AreaRecord* table;

  void Append(ListingEntry entry) {
    if (count < static_cast<int>(entries.size())) entries[static_cast<std::size_t>(count++)] = entry;
  }
  void Append(const AreaRecord& line) { Append(static_cast<ListingEntry>(&line - table)); }
};

// KindPasses for a line's Kind, which holds at most one character: its code alone decides.
bool KindOfLinePasses(ViewMode mode, const decltype(AreaRecord::Kind)& kind) {
  static_assert(decltype(AreaRecord::Kind)::Capacity == 1);
  const int code = kind.Empty() ? -1 : static_cast<unsigned char>(kind[0]);  // the empty Kind is below all
  switch (mode) {
    case AllAreaCodes: return code < '3';
    case UsAreaCodes: return code == '1';
    case NonUsAreaCodes: return code == '2';
    case CountryCodes: return code == '3';
    case WholeDatabase: return code < '9';
  }
  return false;
}

std::string_view TrimmedCode(const AreaRecord& line) {
  std::string_view code = line.Code.View();
  while (!code.empty() && code.front() == ' ') code.remove_prefix(1);
  while (!code.empty() && code.back() == ' ') code.remove_suffix(1);
  return code;
}

// Calls `visit(record, lines)` for each record of `table` with the continuation lines under it
// (`lines` starts with the record). Continuation lines above the first record belong to none.
template <typename Visit>
void ForEachGroup(Table table, Visit visit) {
  const AreaRecord* const tableEnd = table.data() + table.size();
  const AreaRecord* first = table.data();
  while (first < tableEnd && IsContinuation(*first)) ++first;
  while (first < tableEnd) {
    const AreaRecord* end = first + 1;
    while (end < tableEnd && IsContinuation(*end)) ++end;
    visit(*first, Table(first, end));
    first = end;
  }
}

// Appends every group whose record passes the Kind test of `mode` and one of whose lines
// `matches(line, record)`.
template <typename Matches>
void AddMatchingGroups(Table table, ViewMode mode, Matches matches, ResultWriter& writer) {
  ForEachGroup(table, [&](const AreaRecord& record, Table lines) {
    if (!KindOfLinePasses(mode, record.Kind)) return;
    for (const AreaRecord& line : lines) {
      if (!matches(line, record)) continue;
      for (const AreaRecord& taken : lines) writer.Append(taken);
      return;
    }
  });
}

CallingCodes KnownCallingCodes(Table table) {
  CallingCodes known;
  ForEachGroup(table, [&](const AreaRecord& record, Table) {
    if (record.Kind == "3") known.Add(TrimmedCode(record));
  });
  return known;
}

// The groups of the code `search` is dialled with, when it is a phone number: for a North American
// number the area-code groups (any Kind but "3") of its area code and the Kind "3" records of Code 1,
// for any other the Kind "3" groups of its calling code. Both sorts of code share the Code column
// (212 is Manhattan and Morocco), so each is looked for among its own sort only.
void AddNumberMatches(Table table, ViewMode mode, std::string_view search, ResultWriter& writer) {
  if (ReadPhoneNumber(search, CallingCodes{}).kind == NumberKind::NotANumber) return;  // no pass over the table
  const PhoneNumber number = ReadPhoneNumber(search, KnownCallingCodes(table));
  if (number.kind != NumberKind::NorthAmerican && number.kind != NumberKind::International) return;
  const bool northAmerican = number.kind == NumberKind::NorthAmerican;
  AddMatchingGroups(
      table, mode,
      [&](const AreaRecord& line, const AreaRecord& record) {
        const std::string_view code = TrimmedCode(line);
        const bool callingCode = record.Kind == "3";
        if (northAmerican && callingCode) return code == "1";
        return callingCode != northAmerican && !number.code.Empty() && code == number.code.View();
      },
      writer);
}

}  // namespace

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

void BuildListing(Listing& listing, const RecordStore& records, ViewMode mode) {
  listing.ResultCount = 0;
  listing.Lines = records.RecordTable.data();
  ResultWriter writer{listing.ResultList, listing.ResultCount, listing.Lines};
  const Table table(records.RecordTable.data(),
                    static_cast<std::size_t>(std::clamp(records.RecordCount, 0, kMaxRecords)));
  const int searchLength = std::clamp(listing.SearchLength, 0, static_cast<int>(listing.SearchText.Length()));
  const std::string_view search = listing.SearchText.View().substr(0, static_cast<std::size_t>(searchLength));

  if (search.empty()) {
    for (const AreaRecord& line : table)
      if (KindOfLinePasses(mode, line.Kind)) writer.Append(line);
  } else {
    const TextRule rule(search);
    AddMatchingGroups(
        table, mode, [&](const AreaRecord& line, const AreaRecord&) { return rule.Matches(line); }, writer);
    if (listing.ResultCount == 0) AddNumberMatches(table, mode, search, writer);
  }
  listing.EntryCount = listing.ResultCount;
  while (listing.ResultCount < kMinimumListing) writer.Append(kBlankEntry);
  listing.SearchLength = 0;
}

}  // namespace kestrun
