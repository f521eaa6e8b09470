#include "data/listing.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <tuple>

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

// The Kind codes a listing takes, as a range of KindCode: every listing's test is one.
struct KindRange {
  int low;
  int high;
};
constexpr int kEmptyKind = -1;  // the empty Kind is below every other

constexpr KindRange KindRangeOf(ViewMode mode) {
  switch (mode) {
    case AllAreaCodes: return {kEmptyKind, '3' - 1};
    case UsAreaCodes: return {'1', '1'};
    case NonUsAreaCodes: return {'2', '2'};
    case CountryCodes: return {'3', '3'};
    case WholeDatabase: return {kEmptyKind, '9' - 1};
  }
  return {0, kEmptyKind};  // none
}

// A line's Kind, which holds at most one character, by that character's code: its code alone
// decides KindPasses. Without a branch: the scan over every line asks this of each.
inline int KindCode(const decltype(AreaRecord::Kind)& kind) {
  static_assert(decltype(AreaRecord::Kind)::Capacity == 1);
  return static_cast<unsigned char>(kind[0]) | -static_cast<int>(kind.Empty());
}

inline bool InRange(int code, KindRange range) {
  return static_cast<unsigned>(code - range.low) <= static_cast<unsigned>(range.high - range.low);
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
// `matches(line, record)`. `mayMatch(line)` is false only for lines that cannot match, and is
// cheap: the lines are run over with it alone, and only a line it lets through has its group
// looked at (from the record above it to the group's end), the Kind tested and the lines asked.
// `next(line)` is the first line at or after `line` that mayMatch lets through, or the table's end.
template <typename MayMatch, typename Matches, typename Next>
void AddMatchingGroups(Table table, ViewMode mode, MayMatch mayMatch, Matches matches, ResultWriter& writer, Next next) {
  const KindRange kinds = KindRangeOf(mode);
  const LineHeadTest continuation = StateHeadTest('Z', 'Z');
  const auto continues = [&](const AreaRecord& line) { return continuation.Passes(LineHeadTest::HeadOf(line)); };
  const AreaRecord* const tableStart = table.data();
  const AreaRecord* const tableEnd = tableStart + table.size();
  const AreaRecord* line = tableStart;
  // Every line before `line` is either in a group dealt with or one mayMatch turned down.
  for (;;) {
    line = next(line);
    if (line == tableEnd) return;
    const AreaRecord* record = line;
    while (record > tableStart && continues(*record)) --record;
    const AreaRecord* groupEnd = line + 1;
    while (groupEnd < tableEnd && continues(*groupEnd)) ++groupEnd;
    if (!continues(*record) && InRange(KindCode(record->Kind), kinds)) {  // not above the first record
      for (const AreaRecord* asked = line; asked < groupEnd; ++asked) {
        if (!mayMatch(*asked) || !matches(*asked, *record)) continue;
        for (const AreaRecord* taken = record; taken < groupEnd; ++taken) writer.Append(*taken);
        break;
      }
    }
    line = groupEnd;
  }
}

template <typename MayMatch, typename Matches>
void AddMatchingGroups(Table table, ViewMode mode, MayMatch mayMatch, Matches matches, ResultWriter& writer) {
  const AreaRecord* const tableEnd = table.data() + table.size();
  AddMatchingGroups(table, mode, mayMatch, matches, writer, [&](const AreaRecord* line) {
    while (line < tableEnd && !mayMatch(*line)) ++line;
    return line;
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
      table, mode, [](const AreaRecord&) { return true; },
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
    // Every line is looked at: each entry goes in place and counts only when its Kind passes,
    // which leaves the loop without a branch on the data. The count never passes the line's
    // own place, and the table fits ResultList.
    static_assert(std::tuple_size_v<decltype(listing.ResultList)> >= kMaxRecords);
    const KindRange kinds = KindRangeOf(mode);
    ListingEntry* const entries = listing.ResultList.data();
    int count = 0;
    for (std::size_t index = 0; index < table.size(); ++index) {
      entries[count] = static_cast<ListingEntry>(index);
      count += InRange(KindCode(table[index].Kind), kinds) ? 1 : 0;
    }
    listing.ResultCount = count;
  } else {
    const TextRule rule(search);
    const auto mayMatch = [&](const AreaRecord& line) { return rule.MayMatch(line); };
    const auto matches = [&](const AreaRecord& line, const AreaRecord&) { return rule.Matches(line); };
    if (IsStateColumnText(search) && records.States.Covers(static_cast<int>(table.size()))) {
      // Only the lines of that State, and those the rule looks at whole, can match.
      StateIndex::Candidates candidates = records.States.For(search[0], search[1]);
      AddMatchingGroups(table, mode, mayMatch, matches, writer, [&](const AreaRecord* line) {
        return table.data() + candidates.Next(static_cast<int>(line - table.data()));
      });
    } else {
      AddMatchingGroups(table, mode, mayMatch, matches, writer);
    }
    if (listing.ResultCount == 0) AddNumberMatches(table, mode, search, writer);
  }
  listing.EntryCount = listing.ResultCount;
  while (listing.ResultCount < kMinimumListing) writer.Append(kBlankEntry);
  listing.SearchLength = 0;
}

}  // namespace kestrun
