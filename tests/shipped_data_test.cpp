// The KESTRUN.DAT shipped at the repository root, read with the program's own loader and as raw
// bytes: its format, its order and a few facts everyone knows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/program_state.h"
#include "data/data_file.h"
#include "data/listing.h"
#include "testing/scripted_backend.h"

namespace kestrun {
namespace {

const std::string kShippedPath = std::string(KESTRUN_SOURCE_DIR) + "/KESTRUN.DAT";

struct Record {
  std::string code, kind, state, description;
  bool Continuation() const { return state == "ZZ"; }
  int Number() const { return std::stoi(code); }
};

std::string RawBytes() {
  std::ifstream in(kShippedPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void LoadInto(ProgramState& state) {
  const DataFilePath path = LocateDataFile(state.console, state.dataFile, std::string_view(kShippedPath));
  LoadRecords(state.records, OpenDataFile(state.console, state.flags.MonoMode, state.dataFile, path));
}

// The codes of the lines the program's listing `mode` holds for the search `text`, continuation
// lines included (a name on one is found there), in order.
std::vector<std::string> ListedCodes(ViewMode mode, std::string_view text) {
  ScriptedBackend backend;
  auto state = std::make_unique<ProgramState>(backend);
  LoadInto(*state);
  state->listing.SearchText = text;
  state->listing.SearchLength = static_cast<int>(text.size());
  BuildListing(state->listing, state->records, mode);
  std::vector<std::string> codes;
  for (int i = 0; i < state->listing.ResultCount; ++i) {
    const AreaRecord& r = state->listing.Entry(i);
    if (r.Code.View() != "   ") codes.emplace_back(r.Code.View());
  }
  return codes;
}

std::vector<Record> LoadShipped() {
  ScriptedBackend backend;
  auto state = std::make_unique<ProgramState>(backend);
  LoadInto(*state);
  std::vector<Record> records;
  for (int i = 0; i < state->records.RecordCount; ++i) {
    const AreaRecord& r = state->records.RecordTable[i];
    records.push_back({std::string(r.Code.View()), std::string(r.Kind.View()),
                       std::string(r.State.View()), std::string(r.Description.View())});
  }
  return records;
}

// The record of `code` and `kind` whose State is `state`, and the names of its continuation lines.
std::string DescriptionOf(const std::vector<Record>& records, const std::string& code, const std::string& kind,
                          const std::string& state) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    if (r.Continuation() || r.code != code || r.kind != kind || r.state != state) continue;
    std::string text = r.description;
    for (std::size_t j = i + 1; j < records.size() && records[j].Continuation(); ++j)
      text += ", " + records[j].description;
    return text;
  }
  return "";
}

class ShippedData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bytes_ = new std::string(RawBytes());
    records_ = new std::vector<Record>(LoadShipped());
  }
  static void TearDownTestSuite() {
    delete bytes_;
    delete records_;
  }
  static const std::vector<Record>& Records() { return *records_; }

  // The records that are not continuation lines.
  static std::vector<Record> Entries() {
    std::vector<Record> entries;
    std::copy_if(records_->begin(), records_->end(), std::back_inserter(entries),
                 [](const Record& r) { return !r.Continuation(); });
    return entries;
  }
  static const Record* Find(const std::string& code, const std::string& kind) {
    for (const Record& r : *records_) {
      if (!r.Continuation() && r.code == code && r.kind == kind) return &r;
    }
    return nullptr;
  }

  static std::string* bytes_;
  static std::vector<Record>* records_;
};

std::string* ShippedData::bytes_ = nullptr;
std::vector<Record>* ShippedData::records_ = nullptr;

TEST_F(ShippedData, BytesAreCrLfLinesOfPlainAsciiWithin38Characters) {
  const std::string& bytes = *bytes_;
  ASSERT_FALSE(bytes.empty()) << kShippedPath;
  ASSERT_TRUE(bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0)
      << "the last line ends in CR LF";
  int lines = 0;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = bytes.substr(start, end - start);
    ++lines;
    EXPECT_LE(line.size(), 38u) << "line " << lines << ": " << line;
    EXPECT_GE(line.size(), 7u) << "line " << lines << " has no description: " << line;
    for (unsigned char ch : line) {
      EXPECT_TRUE(ch >= 0x20 && ch <= 0x7E) << "line " << lines << " holds byte " << int(ch);
    }
    start = end + 2;
  }
  // Every line was loaded: none was lost past the record limit or merged by a stray line end.
  EXPECT_LE(lines, kMaxRecords);
  EXPECT_EQ(static_cast<std::size_t>(lines), Records().size());
}

TEST_F(ShippedData, KindsStatesAndCodesFitTheirColumns) {
  const std::set<std::string> territories = {"PR", "VI", "GU", "AS", "MP"};
  const std::set<std::string> provinces = {"AB", "BC", "MB", "NB", "NL", "NS", "NT",
                                           "NU", "ON", "PE", "QC", "SK", "YT"};
  const auto isState = [](const std::string& s) {
    return std::find(StateAbbreviations.begin(), StateAbbreviations.end(), s) !=
           StateAbbreviations.end();
  };
  for (const Record& r : Records()) {
    SCOPED_TRACE(r.code + r.kind + r.state + r.description);
    ASSERT_EQ(r.code.size(), 3u);
    ASSERT_EQ(r.kind.size(), 1u);
    ASSERT_EQ(r.state.size(), 2u);
    // Digits from the left, blank-padded to three: the state column stays at position 5.
    const std::size_t digits = r.code.find_first_not_of("0123456789");
    EXPECT_GT(digits, 0u);
    if (digits != std::string::npos) {
      EXPECT_EQ(r.code.substr(digits), std::string(3 - digits, ' '));
    }
    EXPECT_FALSE(r.description.empty());
    EXPECT_NE(r.description.front(), ' ');
    EXPECT_NE(r.description.back(), ' ');

    const bool marker = r.state == "YY" || r.state == "ZZ";
    if (r.kind == "1") {
      EXPECT_TRUE(marker || isState(r.state) || territories.count(r.state));
    } else if (r.kind == "2") {
      EXPECT_TRUE(marker || provinces.count(r.state));
    } else if (r.kind == "3") {
      EXPECT_TRUE(marker);
    } else if (r.kind == "4") {
      EXPECT_EQ(r.state, "YY");
    } else {
      ADD_FAILURE() << "unknown kind";
    }
    if (r.kind != "3") {
      EXPECT_EQ(digits, std::string::npos) << "area and service codes have 3 digits";
    }
  }
}

TEST_F(ShippedData, AreaCodesThenCountryCodesThenServiceCodesEachAscending) {
  const std::vector<Record>& records = Records();
  ASSERT_FALSE(records.empty());
  EXPECT_FALSE(records.front().Continuation());
  for (std::size_t i = 1; i < records.size(); ++i) {
    if (records[i].Continuation()) {
      EXPECT_EQ(records[i].code + records[i].kind, records[i - 1].code + records[i - 1].kind)
          << "continuation line " << i + 1 << " follows a record of its own code and kind";
    }
  }
  // Kinds 1 and 2 share one ascending run, as the all-area-codes listing shows them.
  const auto group = [](const Record& r) { return r.kind == "2" ? 1 : r.kind[0] - '0'; };
  const std::vector<Record> entries = Entries();
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const Record& a = entries[i - 1];
    const Record& b = entries[i];
    SCOPED_TRACE(a.code + a.kind + " then " + b.code + b.kind);
    ASSERT_LE(group(a), group(b));
    if (group(a) == group(b)) {
      // A code that serves several provinces has one record for each, next to each other.
      EXPECT_LE(a.Number(), b.Number()) << "ascending";
      if (a.Number() == b.Number()) {
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_LT(a.state, b.state) << "a code once per region";
      }
    }
  }
}

TEST_F(ShippedData, WellKnownCodes) {
  struct Case {
    const char* code;
    const char* kind;
    const char* state;
    const char* namePart;  // in the record's own description line
  } cases[] = {
      {"512", "1", "TX", "Austin"},      {"212", "1", "NY", "New York"},
      {"202", "1", "DC", "Washington"},  {"787", "1", "PR", "Puerto Rico"},
      {"800", "1", "YY", "Toll-free"},   {"416", "2", "ON", "Toronto"},
      {"604", "2", "BC", "Vancouver"},   {"242", "2", "YY", "Bahamas"},
      {"876", "2", "YY", "Jamaica"},     {"44 ", "3", "YY", "United Kingdom"},
      {"39 ", "3", "YY", "Italy"},       {"81 ", "3", "YY", "Japan"},
      {"7  ", "3", "YY", "Russia"},      {"242", "3", "YY", "Congo"},
      {"911", "4", "YY", "Emergency"},
  };
  for (const Case& c : cases) {
    const Record* r = Find(c.code, c.kind);
    ASSERT_NE(r, nullptr) << c.code << " kind " << c.kind;
    EXPECT_EQ(r->state, c.state) << c.code;
    EXPECT_NE(r->description.find(c.namePart), std::string::npos) << c.code << ": " << r->description;
  }
  // Names beyond the first line are continuation lines right after it.
  const auto uk = std::find_if(Records().begin(), Records().end(),
                               [](const Record& r) { return r.code == "44 " && r.kind == "3"; });
  ASSERT_NE(uk + 1, Records().end());
  EXPECT_EQ(uk[1].state, "ZZ");
  EXPECT_NE(DescriptionOf(Records(), "44 ", "3", "YY").find("Isle of Man"), std::string::npos);
}

TEST_F(ShippedData, OverlaysAndCodesOfSeveralRegionsNameTheirPlaces) {
  struct Case {
    const char* code;
    const char* kind;
    const char* state;
    const char* namePart;
  } cases[] = {
      {"346", "1", "TX", "Houston"},        {"737", "1", "TX", "Austin"},
      {"647", "2", "ON", "Toronto"},        {"587", "2", "AB", "Calgary"},
      {"236", "2", "BC", "Vancouver"},      {"986", "1", "ID", "Idaho statewide: Boise"},
      {"934", "1", "NY", "Suffolk County"}, {"651", "1", "MN", "St. Paul"},
      {"314", "1", "MO", "St. Louis"},      {"506", "2", "NB", "Saint John"},
      {"709", "2", "NL", "St. John's"},     {"867", "2", "YT", "Whitehorse"},
      {"867", "2", "NT", "Yellowknife"},    {"867", "2", "NU", "Iqaluit"},
      {"902", "2", "NS", "Halifax"},        {"902", "2", "PE", "Charlottetown"},
      {"782", "2", "NS", "Halifax"},        {"782", "2", "PE", "Charlottetown"},
  };
  for (const Case& c : cases) {
    const std::string text = DescriptionOf(Records(), c.code, c.kind, c.state);
    EXPECT_NE(text.find(c.namePart), std::string::npos) << c.code << " " << c.state << ": " << text;
  }
}

TEST_F(ShippedData, CallingCodeOneAndTheNamesPeopleSearchCountriesBy) {
  const std::string plan = DescriptionOf(Records(), "1  ", "3", "YY");
  for (const char* name : {"United States", "USA", "Canada", "Jamaica", "Bahamas", "Puerto Rico"})
    EXPECT_NE(plan.find(name), std::string::npos) << name << " in " << plan;

  struct Case {
    const char* search;
    const char* code;
  } cases[] = {
      {"UK", "44 "},        {"ENGLAND", "44 "},   {"GREAT BRITAIN", "44 "}, {"HOLLAND", "31 "},
      {"BURMA", "95 "},     {"SWAZILAND", "268"}, {"TURKEY", "90 "},        {"TIMOR-LESTE", "670"},
      {"EAST TIMOR", "670"}, {"IVORY COAST", "225"}, {"CZECH REPUBLIC", "420"}, {"CANADA", "1  "},
      {"USA", "1  "},       {"UNITED STATES", "1  "},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> codes = ListedCodes(CountryCodes, c.search);
    EXPECT_NE(std::find(codes.begin(), codes.end(), c.code), codes.end())
        << c.search << " lists " << testing::PrintToString(codes);
  }
}

TEST_F(ShippedData, SearchesForAPlaceOrARegionFindEveryCodeOfIt) {
  struct Case {
    ViewMode mode;
    const char* search;
    std::vector<std::string> codes;
  } cases[] = {
      {UsAreaCodes, "HOUSTON", {"281", "346", "713", "832"}},
      {UsAreaCodes, "AUSTIN", {"512", "737"}},
      {UsAreaCodes, "ST. PAUL", {"651"}},
      {UsAreaCodes, "SUFFOLK COUNTY", {"631", "934"}},
      {NonUsAreaCodes, "CALGARY", {"368", "403", "587", "825"}},
      {NonUsAreaCodes, "EDMONTON", {"368", "587", "780", "825"}},
      {NonUsAreaCodes, "TORONTO", {"416", "437", "647", "942"}},
      {NonUsAreaCodes, "WINDSOR", {"226", "382", "519", "548"}},
      {NonUsAreaCodes, "MONTREAL", {"263", "438", "514"}},
      {UsAreaCodes, "DENVER", {"303", "720", "983"}},
      {UsAreaCodes, "BOSTON", {"617", "857"}},
      {NonUsAreaCodes, "VANCOUVER", {"236", "257", "604", "672", "778"}},
      {NonUsAreaCodes, "PE", {"782", "902"}},
      {NonUsAreaCodes, "NU", {"867"}},
      {NonUsAreaCodes, "YT", {"867"}},
      {NonUsAreaCodes, "NT", {"867"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> codes = ListedCodes(c.mode, c.search);
    for (const std::string& code : c.codes)
      EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end())
          << c.search << " misses " << code << ": " << testing::PrintToString(codes);
  }
}

TEST_F(ShippedData, LeavesRecordsFreeForTheUsersOwnEntries) {
  EXPECT_LE(Records().size() + 10, static_cast<std::size_t>(kMaxRecords));
}

TEST_F(ShippedData, EveryStateHasAnAreaCode) {
  std::set<std::string> states;
  for (const Record& r : Entries()) {
    if (r.kind == "1") states.insert(r.state);
  }
  for (std::string_view state : StateAbbreviations) EXPECT_EQ(states.count(std::string(state)), 1u) << state;
}

}  // namespace
}  // namespace kestrun
