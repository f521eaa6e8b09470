// Arbitrary records and an arbitrary search text through BuildListing in every listing. Checks the
// padding and bounds, that a search lists whole groups (a record and the continuation lines
// under it) in file order, each record passing the listing's Kind test and no line without its
// record, and that a phone-number answer only comes where the text rule found nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "data/listing.h"
#include "data/phone_number.h"
#include "tools/fuzz/invariant.h"

namespace kestrun {
namespace {

// Every line's Description starts with a tag of its own, so that an entry tells which line it is.
char Tag(std::size_t line) { return static_cast<char>(0xC0 + line); }

bool SameRecord(const AreaRecord& a, const AreaRecord& b) {
  return !a.Description.Empty() && !b.Description.Empty() && a.Description[0] == b.Description[0];
}

// Fields drawn from a small alphabet, so that codes, kinds, "ZZ" and matches come up often.
std::string Field(FuzzedDataProvider& input, std::size_t most) {
  static const char kAlphabet[] = "0123 ZZYON+1-()./a";
  std::string text;
  const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, most);
  for (std::size_t i = 0; i < length; ++i) text += kAlphabet[input.ConsumeIntegralInRange<std::size_t>(0, sizeof kAlphabet - 2)];
  return text;
}

// Checks one build of `mode` with `search`.
void CheckSearchBuild(const RecordStore& records, const Listing& listing, ViewMode mode, const std::string& search) {
  const auto count = static_cast<std::size_t>(records.RecordCount);
  std::vector<std::size_t> recordOf(count);  // each line's group record, or count for none
  std::size_t current = count;
  for (std::size_t i = 0; i < count; ++i) {
    if (!(records.RecordTable[i].State == "ZZ")) current = i;
    recordOf[i] = current;
  }
  // Match the listed entries to table lines, in order; what remains must be blank padding.
  std::vector<std::size_t> listed;
  std::size_t next = 0;
  int entry = 0;
  for (; entry < listing.ResultCount; ++entry) {
    while (next < count && !SameRecord(records.RecordTable[next], listing.Entry(entry))) ++next;
    if (next == count) break;
    listed.push_back(next++);
  }
  for (; entry < listing.ResultCount; ++entry) Check(listing.Entry(entry).Code == "   ", "an entry that is no line");
  // Each listed line comes with its whole group, led by a record that passes the Kind test.
  for (std::size_t k = 0; k < listed.size(); ++k) {
    const std::size_t line = listed[k];
    Check(recordOf[line] < count, "a continuation line without a record listed");
    Check(KindPasses(mode, records.RecordTable[recordOf[line]].Kind.View()), "a group whose record fails the Kind test");
    if (recordOf[line] != line) Check(k > 0 && listed[k - 1] == line - 1, "a continuation line listed apart from its group");
    if (line + 1 < count && recordOf[line + 1] == recordOf[line])
      Check(k + 1 < listed.size() && listed[k + 1] == line + 1, "a group listed only in part");
  }
  // Where the text rule matches a line of a group the listing keeps, the listing holds exactly
  // such groups; otherwise it may hold something only when the search is a phone number.
  std::vector<bool> textGroup(count, false);
  bool textFound = false;
  for (std::size_t i = 0; i < count; ++i) {
    if (recordOf[i] == count || !KindPasses(mode, records.RecordTable[recordOf[i]].Kind.View())) continue;
    if (TextRuleMatches(records.RecordTable[i], search)) textGroup[recordOf[i]] = textFound = true;
  }
  if (textFound) {
    for (std::size_t line : listed) Check(textGroup[recordOf[line]], "a group listed that the text does not match");
    for (std::size_t i = 0; i < count; ++i)
      if (textGroup[i]) Check(std::find(listed.begin(), listed.end(), i) != listed.end(), "a matching group left out");
  } else if (!listed.empty()) {
    Check(ReadPhoneNumber(search, CallingCodes{}).kind != NumberKind::NotANumber,
            "a listing for a text that neither matches nor is a number");
  }
}

}  // namespace
}  // namespace kestrun

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrun;
  FuzzedDataProvider input(data, size);
  auto records = std::make_unique<RecordStore>();
  auto listing = std::make_unique<Listing>();
  const std::string search = Field(input, kSearchWidth);
  records->RecordCount = input.ConsumeIntegralInRange<int>(0, 40);
  for (int i = 0; i < records->RecordCount; ++i) {
    AreaRecord& record = records->RecordTable[static_cast<std::size_t>(i)];
    record.Code.Assign(Field(input, 3));
    record.Kind.Assign(input.ConsumeBool() ? "3" : Field(input, 1));
    record.State.Assign(input.ConsumeBool() ? "ZZ" : Field(input, 2));
    record.Description.Assign(std::string(1, Tag(static_cast<std::size_t>(i))) + input.ConsumeRandomLengthString(31));
  }
  for (int mode = AllAreaCodes; mode <= WholeDatabase; ++mode) {
    const auto viewMode = static_cast<ViewMode>(mode);
    listing->SearchText.Assign(search);
    listing->SearchLength = static_cast<int>(search.size());
    BuildListing(*listing, *records, viewMode);
    Check(listing->SearchLength == 0, "the search outlived its build");
    Check(listing->ResultCount >= 16 && listing->ResultCount <= kMaxRecords, "a listing out of bounds");
    if (!search.empty()) CheckSearchBuild(*records, *listing, viewMode, search);
  }
  return 0;
}
