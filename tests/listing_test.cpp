// Which records a listing holds: the Kind rule of each listing, the search rule and the padding.
#include "data/listing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/program_state.h"
#include "testing/scripted_backend.h"

namespace kestrun {
namespace {

class ListingTest : public ::testing::Test {
 protected:
  ScriptedBackend backend;
  std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>(backend);

  void Add(std::string_view code, std::string_view kind, std::string_view st, std::string_view description) {
    AreaRecord& record = state->records.RecordTable[state->records.RecordCount++];
    record.Code = code;
    record.Kind = kind;
    record.State = st;
    record.Description = description;
  }
  void Search(std::string_view text) {
    state->listing.SearchText = text;
    state->listing.SearchLength = static_cast<int>(text.size());
  }
  // The descriptions of the listing's non-blank entries, in order.
  std::vector<std::string> Listed(ViewMode mode) {
    BuildListing(state->listing, state->records, mode);
    std::vector<std::string> listed;
    for (int i = 0; i < state->listing.ResultCount; ++i) {
      const AreaRecord& record = state->listing.ResultList[i];
      if (record.Code.View() != "   ") listed.emplace_back(record.Description.View());
    }
    return listed;
  }
};

using Names = std::vector<std::string>;

TEST_F(ListingTest, EachListingSelectsOnKindByCharacterCode) {
  Add("100", "", "YY", "empty");
  Add("101", "0", "YY", "zero");
  Add("102", "1", "YY", "one");
  Add("103", "2", "YY", "two");
  Add("104", "3", "YY", "three");
  Add("105", "8", "YY", "eight");
  Add("106", "9", "YY", "nine");
  Add("107", "A", "YY", "letter");
  Add("108", "\xE9", "YY", "high byte");  // above "9" as an unsigned code
  Add("109", " ", "YY", "blank");          // a blank sorts below "0"
  struct Case {
    ViewMode mode;
    Names expected;
  } cases[] = {
      {AllAreaCodes, {"empty", "zero", "one", "two", "blank"}},
      {UsAreaCodes, {"one"}},
      {NonUsAreaCodes, {"two"}},
      {CountryCodes, {"three"}},
      {WholeDatabase, {"empty", "zero", "one", "two", "three", "eight", "blank"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Listed(c.mode), c.expected) << "mode " << c.mode;
}

class SearchTest : public ListingTest {
 protected:
  void SetUp() override {
    Add("512", "1", "TX", "Austin");
    Add("214", "1", "Tx", "Dallas");                     // mixed case in the data
    Add("505", "1", "NM", "Near TX border");             // TX only in the description
    Add("416", "2", "ON", "Toronto");
    Add("44", "3", "TX", "Two-digit code");              // State at position 4
    Add("380", "3", "YY", "Ukraine");
    Add("737", "1", "TX", "Split from 512");
    Add("33", "3", "YY", "France");
  }
};

TEST_F(SearchTest, TwoCharacterStateAbbreviationsMatchOnlyInTheStateColumn) {
  struct Case {
    std::string_view search;
    Names expected;
  } cases[] = {
      {"TX", {"Austin", "Dallas", "Split from 512"}},
      {"NM", {"Near TX border"}},
      {"FR", {"Split from 512", "France"}},  // not a state abbreviation: found anywhere
      {"UK", {"Ukraine"}},
      {"ON", {"Toronto"}},  // in the State column of Toronto; Toronto's description has it too
      {"51", {"Austin", "Near TX border", "Split from 512"}},  // 505 and Kind 1 join to 5051
      {"ZZ", {}},
  };
  for (const Case& c : cases) {
    Search(c.search);
    EXPECT_EQ(Listed(WholeDatabase), c.expected) << c.search;
  }
}

TEST_F(SearchTest, OtherLengthsMatchAnywhereInTheUpperCasedRecord) {
  struct Case {
    std::string_view search;
    Names expected;
  } cases[] = {
      {"512", {"Austin", "Split from 512"}},
      {"1", {"Austin", "Dallas", "Near TX border", "Toronto", "Split from 512"}},
      {"DALLAS", {"Dallas"}},
      {"TX BORDER", {"Near TX border"}},
      {"1TX", {"Austin", "Dallas", "Split from 512"}},  // fields joined with nothing between them
      {"3TXTWO", {"Two-digit code"}},
      {"dallas", {}},  // the record is upper-cased, the search text is taken as given
  };
  for (const Case& c : cases) {
    Search(c.search);
    EXPECT_EQ(Listed(WholeDatabase), c.expected) << c.search;
  }
}

TEST_F(SearchTest, SearchAppliesAfterTheKindRuleAndToOneBuildOnly) {
  Search("TX");
  EXPECT_EQ(Listed(CountryCodes), Names{});  // the two-digit code's TX is at position 4
  EXPECT_EQ(state->listing.SearchLength, 0);
  EXPECT_EQ(Listed(CountryCodes), (Names{"Two-digit code", "Ukraine", "France"}));
}

TEST_F(SearchTest, AddIfMatchingAppendsWithoutClearing) {
  Search("TORONTO");
  state->listing.ResultCount = 0;
  AddIfMatching(state->listing, state->records.RecordTable[0]);
  AddIfMatching(state->listing, state->records.RecordTable[3]);
  AddIfMatching(state->listing, state->records.RecordTable[3]);
  ASSERT_EQ(state->listing.ResultCount, 2);
  EXPECT_EQ(state->listing.ResultList[1].Code, "416");
  EXPECT_EQ(state->listing.SearchLength, 7);  // only a build ends the search
}

TEST_F(ListingTest, ShortListingsArePaddedToSixteenBlankRecords) {
  Add("512", "1", "TX", "Austin");
  Add("416", "2", "ON", "Toronto");
  Add("713", "1", "TX", "Houston");
  Add("214", "1", "TX", "Dallas");
  BuildListing(state->listing, state->records, UsAreaCodes);
  ASSERT_EQ(state->listing.ResultCount, 16);
  EXPECT_EQ(state->listing.ResultList[2].Description, "Dallas");
  for (int i = 3; i < 16; ++i) {
    const AreaRecord& blank = state->listing.ResultList[i];
    EXPECT_EQ(blank.Code, "   ") << i;
    EXPECT_EQ(blank.Kind, " ") << i;
    EXPECT_EQ(blank.State, "  ") << i;
    EXPECT_EQ(blank.Description, std::string(32, ' ')) << i;
  }
  state->records.RecordCount = 0;
  BuildListing(state->listing, state->records, WholeDatabase);
  EXPECT_EQ(state->listing.ResultCount, 16);
  EXPECT_EQ(state->listing.ResultList[0].Code, "   ");
}

TEST_F(ListingTest, AFullTableIsListedWhole) {
  for (int i = 0; i < kMaxRecords; ++i) Add(std::to_string(100 + i), i % 2 ? "1" : "2", "TX", "x");
  BuildListing(state->listing, state->records, WholeDatabase);
  EXPECT_EQ(state->listing.ResultCount, kMaxRecords);
  EXPECT_EQ(state->listing.ResultList[kMaxRecords - 1].Code, "859");
  BuildListing(state->listing, state->records, UsAreaCodes);
  EXPECT_EQ(state->listing.ResultCount, kMaxRecords / 2);
  EXPECT_EQ(state->listing.ResultList[0].Code, "101");
}

TEST(StateAbbreviationsTest, FiftyOneSortedTwoLetterTexts) {
  EXPECT_EQ(StateAbbreviations.front(), "AK");
  EXPECT_EQ(StateAbbreviations.back(), "WY");
  for (std::size_t i = 1; i < StateAbbreviations.size(); ++i)
    EXPECT_LT(StateAbbreviations[i - 1], StateAbbreviations[i]) << i;
}

}  // namespace
}  // namespace kestrun
