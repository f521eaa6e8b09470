// Which records a listing holds: the Kind rule of each listing, the search rule and the padding.
#include "data/listing.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/program_state.h"
#include "console/upper_case.h"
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
      const AreaRecord& record = state->listing.Entry(i);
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

// The loaded table keeps its lines by State: a state search through it lists exactly what a
// search line by line does, continuation lines, lines that are not usual and mixed case included.
TEST_F(SearchTest, AStateSearchThroughTheIndexListsWhatTheLineByLineSearchDoes) {
  Add("33", "3", "ZZ", "Corsica");  // continues France
  Add("", "1", "TX", "No code");
  Add("9", "1", "TX", "Short code");
  Add("210", "", "TX", "No kind");
  Add("210", "1", "T", "Short state");
  Add("210", "1", "5X", "Not letters");
  Add("830", "2", "tx", "Lower case");
  Add("830", "1", "ZZ", "Continues lower case");
  std::vector<std::string> searches;
  for (std::string_view pair : StateAbbreviations) searches.emplace_back(pair);
  for (std::string_view pair : ProvinceAbbreviations) searches.emplace_back(pair);
  const ViewMode modes[] = {AllAreaCodes, UsAreaCodes, NonUsAreaCodes, CountryCodes, WholeDatabase};
  const auto listAll = [&] {
    std::vector<Names> all;
    for (const std::string& search : searches)
      for (ViewMode mode : modes) {
        Search(search);
        all.push_back(Listed(mode));
      }
    return all;
  };
  ASSERT_FALSE(state->records.States.Covers(state->records.RecordCount));
  const std::vector<Names> byLine = listAll();
  state->records.States.Build(std::span<const AreaRecord>(state->records.RecordTable.data(),
                                                          static_cast<std::size_t>(state->records.RecordCount)));
  ASSERT_TRUE(state->records.States.Covers(state->records.RecordCount));
  EXPECT_EQ(listAll(), byLine);
  Search("TX");
  EXPECT_EQ(Listed(WholeDatabase), (Names{"Austin", "Dallas", "Split from 512", "Lower case", "Continues lower case"}))
      << "TX in the State column of a usual line, in either case, with the lines that continue it";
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

TEST_F(SearchTest, TheTextRuleTakesOneLineAlone) {
  EXPECT_FALSE(TextRuleMatches(state->records.RecordTable[0], "TORONTO"));
  EXPECT_TRUE(TextRuleMatches(state->records.RecordTable[3], "TORONTO"));
  EXPECT_TRUE(TextRuleMatches(state->records.RecordTable[3], "ON"));
  EXPECT_FALSE(TextRuleMatches(state->records.RecordTable[4], "TX"));  // State at position 4
  EXPECT_FALSE(TextRuleMatches(state->records.RecordTable[0], ""));
}

// The search looks at the joined line eight characters at a time: a text counts wherever it
// starts and ends, across field edges and to the line's last character, and only a to z are
// upper-cased (code page 437's letters above 127 stay as they are).
TEST(TextRuleTest, FindsTextAtEveryPlaceOfTheJoinedLine) {
  AreaRecord line;
  line.Code.Assign("512");
  line.Kind.Assign("1");
  line.State.Assign("tx");
  line.Description.Assign("Austin, Round Rock \xE1 Georgetown.");  // 32 characters
  const std::string joined = "5121TXAUSTIN, ROUND ROCK \xE1 GEORGETOWN.";
  ASSERT_EQ(joined.size(), 38u);
  for (std::size_t length = 1; length <= 9; ++length) {
    for (std::size_t at = 0; at + length <= joined.size(); ++at) {
      const std::string text = joined.substr(at, length);
      if (length == 2 && IsStateColumnText(text)) continue;  // the state rule, tested above
      EXPECT_TRUE(TextRuleMatches(line, text)) << text << " at " << at;
      std::string changed = text;
      changed.back() = '#';  // no '#' in the line
      EXPECT_FALSE(TextRuleMatches(line, changed)) << changed << " at " << at;
    }
  }
  EXPECT_TRUE(TextRuleMatches(line, "TX")) << "lower-case state, upper-cased";
  EXPECT_FALSE(TextRuleMatches(line, "\xC1")) << "0xE1 is no lower-case letter";
  EXPECT_FALSE(TextRuleMatches(line, joined + "N")) << "longer than the line";

  // Every length of description, over the characters a longer one left past its end.
  const std::string letters = "abcdefghijklmnopqrstuvwxyz012345";
  for (std::size_t length = 0; length <= 32; ++length) {
    AreaRecord each = line;
    each.Description.Assign(std::string(32, '#'));
    each.Description.Assign(letters.substr(0, length));
    std::string upper = "5121TX";
    for (char ch : letters.substr(0, length)) upper += UpperCase(ch);
    EXPECT_TRUE(TextRuleMatches(each, upper)) << length;
    EXPECT_TRUE(TextRuleMatches(each, upper.substr(upper.size() - 1))) << length;
    EXPECT_FALSE(TextRuleMatches(each, upper + "#")) << length << ": past the description's end";
    EXPECT_FALSE(TextRuleMatches(each, "#")) << length;
  }

  AreaRecord shorter;  // a short Code moves the State off its place; a line of one field
  shorter.Code.Assign("44");
  shorter.Kind.Assign("3");
  shorter.State.Assign("NY");
  shorter.Description.Assign("NY");
  EXPECT_FALSE(TextRuleMatches(shorter, "NY")) << "found first at position 3";
  EXPECT_TRUE(TextRuleMatches(shorter, "3NYN"));
  AreaRecord codeOnly;
  codeOnly.Code.Assign("9");
  EXPECT_TRUE(TextRuleMatches(codeOnly, "9"));
  EXPECT_FALSE(TextRuleMatches(codeOnly, "99"));
}

// A state text counts where the upper-cased joined line holds it first at the State's place of
// the usual line, 4: the rule is worked out there on one word, and must agree with the plain
// search over every small line of letters from the pair, its lower case, digits and blanks, in
// every field length (a usual line or not, the pair in Code or Kind, across field edges, a
// continuation line), over what a longer value left past each field's end.
TEST(TextRuleTest, AStateTextCountsWhereTheJoinedLineHoldsItFirstAtTheStatePlace) {
  const std::vector<std::string> pieces = [] {
    std::vector<std::string> all{""};
    for (std::size_t from = 0, length = 1; length <= 3; ++length) {
      const std::size_t to = all.size();
      for (std::size_t at = from; at < to; ++at)
        if (all[at].size() == length - 1)
          for (char ch : std::string("TXx1 ")) all.push_back(all[at] + ch);
      from = to;
    }
    return all;
  }();
  const auto upper = [](std::string text) {
    for (char& ch : text) ch = UpperCase(ch);
    return text;
  };
  int matched = 0;
  for (const std::string& code : pieces) {
    for (const std::string& kind : pieces) {
      if (kind.size() > 1) continue;
      for (const std::string& state : pieces) {
        if (state.size() > 2) continue;
        for (const std::string& description : {std::string(""), std::string("X"), std::string("tX"), std::string("Tx1")}) {
          AreaRecord line;
          line.Code.Assign("ttt");
          line.Code.Assign(code);
          line.Kind.Assign("t");
          line.Kind.Assign(kind);
          line.State.Assign("tx");
          line.State.Assign(state);
          line.Description.Assign(std::string(32, 't'));
          line.Description.Assign(description);
          const std::string joined = upper(code + kind + state + description);
          const bool expected = joined.find("TX") == 4;
          matched += expected ? 1 : 0;
          ASSERT_EQ(TextRuleMatches(line, "TX"), expected)
              << "'" << code << "' '" << kind << "' '" << state << "' '" << description << "'";
        }
      }
    }
  }
  EXPECT_GT(matched, 0);

  struct Case {
    const char* code;
    const char* kind;
    const char* state;
    const char* description;
    bool matches;  // "TX"
  };
  const Case cases[] = {
      {"512", "1", "TX", "Austin", true},
      {"512", "1", "tx", "tx", true},        // lower case, and again later
      {"5t1", "1", "TX", "", true},          // a letter in the Code, no pair there
      {"1TX", "1", "TX", "", false},         // found first in the Code
      {"51T", "X", "TX", "", false},         // across Code and Kind
      {"512", "T", "XX", "", false},         // across Kind and State only
      {"512", "1", "ZZ", "TX", false},       // a continuation line holding it in its text
      {"512", "1", "AT", "X", false},        // across State and Description
      {"55", "3", "X", "TX", true},          // not usual, yet first at the State's place
      {"55", "", "TX", "", false},           // not usual, the State moved off its place
      {"", "", "", "TX", false},
  };
  for (const Case& each : cases) {
    AreaRecord line;
    line.Code.Assign(each.code);
    line.Kind.Assign(each.kind);
    line.State.Assign(each.state);
    line.Description.Assign(each.description);
    EXPECT_EQ(TextRuleMatches(line, "TX"), each.matches)
        << "'" << each.code << "' '" << each.kind << "' '" << each.state << "' '" << each.description << "'";
  }
}

// Canada's provinces and territories take the state-column rule beside the US abbreviations.
TEST_F(ListingTest, ProvinceAbbreviationsMatchOnlyInTheStateColumnOfEachListing) {
  Add("416", "2", "ON", "Toronto");
  Add("204", "2", "MB", "Winnipeg, Brandon");    // ON in the description
  Add("514", "2", "QC", "Montreal");             // ON again
  Add("709", "2", "NL", "Newfoundland and Labrador");  // AB in the description
  Add("403", "2", "AB", "Calgary");
  Add("664", "2", "YY", "Montserrat");
  Add("718", "1", "NY", "Bronx, Brooklyn");      // ON in a US record
  Add("976", "3", "YY", "Mongolia");             // ON in a country
  Add("867", "2", "YT", "Yukon");
  Add("867", "2", "NT", "Northwest Territories");
  Add("867", "2", "NU", "Nunavut");
  struct Case {
    std::string_view search;
    ViewMode mode;
    Names expected;
  } cases[] = {
      {"ON", AllAreaCodes, {"Toronto"}},
      {"ON", UsAreaCodes, {}},
      {"ON", NonUsAreaCodes, {"Toronto"}},
      {"ON", CountryCodes, {}},
      {"ON", WholeDatabase, {"Toronto"}},
      {"AB", WholeDatabase, {"Calgary"}},
      {"AB", CountryCodes, {}},
      {"QC", NonUsAreaCodes, {"Montreal"}},
      {"NU", AllAreaCodes, {"Nunavut"}},   // one code, one record per territory
      {"YT", NonUsAreaCodes, {"Yukon"}},
      {"NT", WholeDatabase, {"Northwest Territories"}},
      {"MO", WholeDatabase, {}},           // a state abbreviation, as before
      {"NI", WholeDatabase, {"Winnipeg, Brandon"}},  // no abbreviation: anywhere
      {"MONT", WholeDatabase, {"Montreal", "Montserrat"}},
  };
  for (const Case& c : cases) {
    Search(c.search);
    EXPECT_EQ(Listed(c.mode), c.expected) << c.search << " in mode " << c.mode;
  }
}

class GroupTest : public ListingTest {
 protected:
  void SetUp() override {
    Add("301", "1", "ZZ", "Orphan Rockville");             // no record above it
    Add("240", "1", "MD", "Frederick, Rockville");
    Add("301", "1", "MD", "Bethesda, Silver Spring");
    Add("301", "1", "ZZ", "Gaithersburg, Rockville");
    Add("301", "1", "ZZ", "Hagerstown, Laurel");
    Add("416", "2", "ON", "Toronto");
    Add("416", "1", "ZZ", "Mississauga");                  // its own Kind says 1: the record's decides
    Add("44", "3", "YY", "United Kingdom");
    Add("44", "3", "ZZ", "Isle of Man, Jersey");
  }
};

TEST_F(GroupTest, ASearchListsWholeGroupsWhoseRecordPassesTheKindTest) {
  const Names maryland301 = {"Bethesda, Silver Spring", "Gaithersburg, Rockville", "Hagerstown, Laurel"};
  struct Case {
    std::string_view search;
    ViewMode mode;
    Names expected;
  } cases[] = {
      {"BETHESDA", WholeDatabase, maryland301},        // through the record
      {"GAITHERSBURG", WholeDatabase, maryland301},    // through a continuation line
      {"LAUREL", UsAreaCodes, maryland301},
      {"ROCKVILLE", WholeDatabase, {"Frederick, Rockville", "Bethesda, Silver Spring", "Gaithersburg, Rockville",
                                    "Hagerstown, Laurel"}},  // the orphan is never listed by a search
      {"ORPHAN", WholeDatabase, {}},
      {"MD", UsAreaCodes, {"Frederick, Rockville", "Bethesda, Silver Spring", "Gaithersburg, Rockville",
                           "Hagerstown, Laurel"}},
      {"MISSISSAUGA", NonUsAreaCodes, {"Toronto", "Mississauga"}},
      {"MISSISSAUGA", UsAreaCodes, {}},                // Toronto's Kind is 2
      {"JERSEY", CountryCodes, {"United Kingdom", "Isle of Man, Jersey"}},
      {"JERSEY", AllAreaCodes, {}},
      {"ZZ", AllAreaCodes, {"Bethesda, Silver Spring", "Gaithersburg, Rockville", "Hagerstown, Laurel", "Toronto",
                            "Mississauga"}},
  };
  for (const Case& c : cases) {
    Search(c.search);
    EXPECT_EQ(Listed(c.mode), c.expected) << c.search << " in mode " << c.mode;
  }
}

TEST_F(GroupTest, WithoutASearchEachLineTakesItsOwnKind) {
  EXPECT_EQ(Listed(UsAreaCodes), (Names{"Orphan Rockville", "Frederick, Rockville", "Bethesda, Silver Spring",
                                        "Gaithersburg, Rockville", "Hagerstown, Laurel", "Mississauga"}));
  EXPECT_EQ(Listed(NonUsAreaCodes), Names{"Toronto"});
}

class NumberTest : public ListingTest {
 protected:
  void SetUp() override {
    Add("512", "1", "TX", "Austin");
    Add("512", "1", "ZZ", "Round Rock");
    Add("900", "1", "YY", "Dial 512 555 0100 to test");
    Add("204", "2", "MB", "Winnipeg");
    Add("1", "3", "YY", "Canada, United States");
    Add("44", "3", "YY", "United Kingdom");
    Add("44", "3", "ZZ", "Isle of Man, Jersey");
    Add("39", "3", "YY", "Italy");
    Add("353", "3", "YY", "Ireland");
    Add("35", "3", "YY", "Thirty-five");
    Add("7  ", "3", "YY", "Russia");                       // blanks after the code
  }
};

TEST_F(NumberTest, APhoneNumberListsItsCodeWhereTheTextRuleFindsNothing) {
  const Names austin = {"Austin", "Round Rock"};
  const Names austinAndCode1 = {"Austin", "Round Rock", "Canada, United States"};
  const Names uk = {"United Kingdom", "Isle of Man, Jersey"};
  struct Case {
    std::string_view search;
    ViewMode mode;
    Names expected;
  } cases[] = {
      {"+1 512 555 0100", UsAreaCodes, austin},
      {"+1 512 555 0100", WholeDatabase, austinAndCode1},    // and the Kind 3 record of code 1
      {"+1 512 555 0100", CountryCodes, {"Canada, United States"}},
      {"(512) 555-0100", AllAreaCodes, austin},
      {" (512) 555-0100", AllAreaCodes, austin},             // a leading blank
      {"512.555.0100", UsAreaCodes, austin},
      {"1 512 555 0100", UsAreaCodes, austin},
      {"011 1 512 555 0100", UsAreaCodes, austin},
      {"(204) 555-0100", NonUsAreaCodes, {"Winnipeg"}},
      {"(204) 555-0100", UsAreaCodes, {}},                   // the listing's Kind test still holds
      {"+44 20 7946 0018", WholeDatabase, uk},
      {"+44 20 7946 0018", UsAreaCodes, {}},
      {"0044 20 7946 0018", CountryCodes, uk},
      {"011 39 06 6982 1234", CountryCodes, {"Italy"}},
      {"00 39 06 6982 1234", CountryCodes, {"Italy"}},
      {"+353 1 234 5678", CountryCodes, {"Ireland"}},
      {"+7 495 123 4567", CountryCodes, {"Russia"}},
      {"+1", WholeDatabase, {"Canada, United States"}},
      {"+1 51", CountryCodes, {"Canada, United States"}},
      {"+1", UsAreaCodes, {}},                               // no Kind 3 in this listing
      {"555-0100", WholeDatabase, {}},                       // local: no code
      {"+999 555 0100", WholeDatabase, {}},
      {"512 555 0100", UsAreaCodes, {"Dial 512 555 0100 to test"}},  // the text rule found it
      {"512 555 0100", CountryCodes, {"Canada, United States"}},     // ... but not here
      {"512 555 0100 X", UsAreaCodes, {}},                   // a letter: text only
  };
  for (const Case& c : cases) {
    Search(c.search);
    EXPECT_EQ(Listed(c.mode), c.expected) << '"' << c.search << "\" in mode " << c.mode;
  }
}

TEST_F(NumberTest, WithoutAKind3RecordOfCode1ANorthAmericanNumberListsItsAreaCodeOnly) {
  state->records.RecordTable[4].Code.Assign("01");
  Search("+1 512 555 0100");
  EXPECT_EQ(Listed(WholeDatabase), (Names{"Austin", "Round Rock"}));
  Search("+1");
  EXPECT_EQ(Listed(WholeDatabase), Names{});
}

// Area codes and calling codes share the Code column: a number's area code is looked for among the
// area codes and its calling code among the calling codes, never the one for the other.
TEST_F(ListingTest, ANumberFindsItsCodeOnlyAmongCodesOfItsSort) {
  Add("212", "1", "NY", "Manhattan");
  Add("808", "1", "HI", "Honolulu");
  Add("1", "3", "YY", "Canada, United States");
  Add("212", "3", "YY", "Morocco");
  Add("808", "3", "YY", "Shared Cost");
  struct Case {
    std::string_view search;
    ViewMode mode;
    Names expected;
  } cases[] = {
      {"+212 522 123456", UsAreaCodes, {}},                 // Morocco, not Manhattan
      {"+212 522 123456", AllAreaCodes, {}},
      {"+212 522 123456", WholeDatabase, {"Morocco"}},
      {"00 212 522 123456", CountryCodes, {"Morocco"}},
      {"(212) 555-0100", UsAreaCodes, {"Manhattan"}},
      {"(212) 555-0100", WholeDatabase, {"Manhattan", "Canada, United States"}},
      {"(808) 555-0100", CountryCodes, {"Canada, United States"}},  // Honolulu, not a calling code
      {"+1 808 555 0100", WholeDatabase, {"Honolulu", "Canada, United States"}},
  };
  for (const Case& c : cases) {
    Search(c.search);
    EXPECT_EQ(Listed(c.mode), c.expected) << '"' << c.search << "\" in mode " << c.mode;
  }
}

TEST_F(ListingTest, ShortListingsArePaddedToSixteenBlankRecords) {
  Add("512", "1", "TX", "Austin");
  Add("416", "2", "ON", "Toronto");
  Add("713", "1", "TX", "Houston");
  Add("214", "1", "TX", "Dallas");
  BuildListing(state->listing, state->records, UsAreaCodes);
  ASSERT_EQ(state->listing.ResultCount, 16);
  EXPECT_EQ(state->listing.Entry(2).Description, "Dallas");
  for (int i = 3; i < 16; ++i) {
    const AreaRecord& blank = state->listing.Entry(i);
    EXPECT_EQ(blank.Code, "   ") << i;
    EXPECT_EQ(blank.Kind, " ") << i;
    EXPECT_EQ(blank.State, "  ") << i;
    EXPECT_EQ(blank.Description, std::string(32, ' ')) << i;
  }
  state->records.RecordCount = 0;
  BuildListing(state->listing, state->records, WholeDatabase);
  EXPECT_EQ(state->listing.ResultCount, 16);
  EXPECT_EQ(state->listing.Entry(0).Code, "   ");
}

TEST_F(ListingTest, AFullTableIsListedWhole) {
  for (int i = 0; i < kMaxRecords; ++i) Add(std::to_string(100 + i), i % 2 ? "1" : "2", "TX", "x");
  BuildListing(state->listing, state->records, WholeDatabase);
  EXPECT_EQ(state->listing.ResultCount, kMaxRecords);
  EXPECT_EQ(state->listing.Entry(kMaxRecords - 1).Code, "859");
  BuildListing(state->listing, state->records, UsAreaCodes);
  EXPECT_EQ(state->listing.ResultCount, kMaxRecords / 2);
  EXPECT_EQ(state->listing.Entry(0).Code, "101");
}

TEST(StateAbbreviationsTest, FiftyOneSortedTwoLetterTexts) {
  EXPECT_EQ(StateAbbreviations.front(), "AK");
  EXPECT_EQ(StateAbbreviations.back(), "WY");
  for (std::size_t i = 1; i < StateAbbreviations.size(); ++i)
    EXPECT_LT(StateAbbreviations[i - 1], StateAbbreviations[i]) << i;
}

}  // namespace
}  // namespace kestrun
