// What a user sees in a real terminal: the menu, the five listings, paging, search and quit.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/tmux_session.h"

namespace kestrun::e2e {
namespace {

constexpr const char* kOptionBar =
    " AreaCodes    US/AreaCode  Non-US/A-Cd  CountryCode  DataBase     Quit          ";

const std::string kBlankEntry = Entry(false, "", "", "");

// One record of each kind, with the display markers YY and ZZ, a kind 0 and a kind 9.
constexpr const char* kSmallData =
    "2011NJJersey City\r\n"
    "2031CTStamford\r\n"
    "2031ZZNorwalk\r\n"
    "4162ONToronto\r\n"
    "8092YYDominican Republic\r\n"
    "44 3  United Kingdom\r\n"
    "39 3  Italy\r\n"
    "9999XXNever Listed\r\n"
    "9110  Emergency\r\n"
    "5121TXAustin\r\n";

class FlowTest : public E2eTest {
 protected:
  std::string SmallData() { return WriteFile("small.dat", kSmallData); }
};

struct Scheme {
  const char* name;
  bool mono;
  int back;
  int highlightFore;
};

// Without it the test framework prints a parameter as its raw bytes, padding included.
void PrintTo(const Scheme& scheme, std::ostream* out) { *out << scheme.name; }

class StartTest : public FlowTest, public ::testing::WithParamInterface<Scheme> {};

TEST_P(StartTest, ShowsTitleMenuAndCaptionsInTheScheme) {
  const Scheme& scheme = GetParam();
  std::vector<std::string> arguments{SmallData()};
  if (scheme.mono) arguments.push_back("MONO");
  TmuxSession session(ProgramCommand(arguments));
  ASSERT_TRUE(session.WaitFor(kMenuCaption));
  session.WaitForQuiet();

  EXPECT_EQ(session.Text(1, 22, 54), kTitle);
  EXPECT_EQ(session.Row(2), kOptionBar);
  EXPECT_EQ(session.Text(3, 1, 40), "Numerical List of All Assigned Areacodes");
  EXPECT_EQ(session.Text(12, 27, 50), kMenuCaption);
  EXPECT_EQ(session.Text(13, 14, 65), "(Move Slidebar or Enter First Letter of Option Text)");
  EXPECT_FALSE(session.CursorVisible());

  const auto cells = session.Cells();
  ASSERT_EQ(cells.size(), 25u);
  for (int row = 1; row <= 25; ++row) {
    ASSERT_EQ(cells[row - 1].size(), 80u) << row;
    for (int column = 1; column <= 80; ++column) {
      const StyledCell& cell = cells[row - 1][column - 1];
      const bool highlighted = row == 2 && column >= 2 && column <= 10;  // "AreaCodes"
      const bool yellow = (row == 1 && column >= 22 && column <= 54) || (row == 12 && column >= 27 && column <= 50) ||
                          (row == 13 && column >= 14 && column <= 65);
      EXPECT_EQ(cell.back, highlighted ? kLightGrey : scheme.back) << column << "," << row;
      EXPECT_EQ(cell.fore, highlighted ? scheme.highlightFore : yellow ? kYellow : kWhite) << column << "," << row;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Schemes, StartTest,
                         ::testing::Values(Scheme{"Colour", false, kBlue, kBlue}, Scheme{"Mono", true, kBlack, kBlack}),
                         [](const auto& test) { return std::string(test.param.name); });

struct Listing {
  const char* hotKey;
  const char* helpLine;
  const char* header;
  std::vector<std::string> entries;  // the first ones, followed by a blank one
};

class ListingTest : public FlowTest, public ::testing::WithParamInterface<Listing> {};

TEST_P(ListingTest, ShowsItsFrameHeaderAndRowsAndEscapeReturnsToItsOption) {
  const Listing& listing = GetParam();
  TmuxSession session(ProgramCommand({SmallData()}));
  ASSERT_TRUE(session.WaitFor(kMenuCaption));
  session.SendText(listing.hotKey);
  ASSERT_TRUE(session.WaitFor(listing.header, 5s, 5));
  session.WaitForQuiet();

  EXPECT_EQ(session.Text(1, 22, 54), kTitle);
  EXPECT_EQ(session.Text(4, 2, 77), "\u2552" + Repeated("\u2550", 74) + "\u2555");
  EXPECT_EQ(session.Text(24, 2, 77), "\u2558" + Repeated("\u2550", 74) + "\u255b");
  for (int row = 5; row <= 23; ++row) {
    EXPECT_EQ(session.Text(row, 2, 2), "\u2502") << row;
    EXPECT_EQ(session.Text(row, 77, 77), "\u2502") << row;
  }
  EXPECT_EQ(session.Text(5, 8, 49), listing.header);
  EXPECT_EQ(session.Text(5, 51, 76), "F1: TOGGLES SEARCH WINDOW!");
  EXPECT_EQ(session.Text(6, 3, 76), Repeated("\u2500", 74));
  EXPECT_EQ(session.Text(23, 13, 64), "Scroll via PgUp/PgDn/HOME/END/Arrows - <ESC> To EXIT");
  for (std::size_t i = 0; i <= listing.entries.size(); ++i) {
    const int row = kFirstEntryRow + static_cast<int>(i);
    EXPECT_EQ(session.Text(row, kEntryFrom, kEntryTo), i < listing.entries.size() ? listing.entries[i] : kBlankEntry)
        << row;
  }
  const auto cells = session.Cells();
  EXPECT_EQ(cells[9][20].back, kBlack);  // inside the frame
  EXPECT_EQ(cells[9][20].fore, kWhite);
  EXPECT_EQ(cells[4][7].fore, kYellow);  // the header
  EXPECT_EQ(cells[9][0].back, kBlue);    // outside the frame the menu's screen shows

  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitFor(kMenuCaption));
  EXPECT_TRUE(session.WaitFor(listing.helpLine, 5s, 3));
}

INSTANTIATE_TEST_SUITE_P(
    MenuOptions, ListingTest,
    ::testing::Values(
        Listing{"A", "Numerical List of All Assigned Areacodes", "AREA  LOC |---------DESCRIPTION----------|",
                {Entry(true, "201", "NJ", "Jersey City"), Entry(false, "203", "CT", "Stamford"),
                 Entry(false, "", "", "Norwalk"), Entry(false, "416", "ON", "Toronto"),
                 Entry(false, "809", "", "Dominican Republic"), Entry(false, "911", "", "Emergency"),
                 Entry(false, "512", "TX", "Austin")}},
        Listing{"U", "US Areacodes Sorted Numerically", "AREA  ST  |--STATE or PORTION OF STATE---|",
                {Entry(true, "201", "NJ", "Jersey City"), Entry(false, "203", "CT", "Stamford"),
                 Entry(false, "", "", "Norwalk"), Entry(false, "512", "TX", "Austin")}},
        Listing{"N", "Display All Non-US Areacodes in North America", "AREA  LOC |----NON-U.S.  LOCATION -------|",
                {Entry(true, "416", "ON", "Toronto"), Entry(false, "809", "", "Dominican Republic")}},
        Listing{"C", "Display All Foreign Country Dialing Codes", "CODE      |------- COUNTRY NAME ---------|",
                {Entry(true, "44", "", "United Kingdom"), Entry(false, "39", "", "Italy")}},
        Listing{"D", "Display Entire DataBase. You May Scan for ANYTHING!", "CODE  LOC |-------CITY NAME--------------|",
                {Entry(true, "201", "NJ", "Jersey City"), Entry(false, "203", "CT", "Stamford"),
                 Entry(false, "", "", "Norwalk"), Entry(false, "416", "ON", "Toronto"),
                 Entry(false, "809", "", "Dominican Republic"), Entry(false, "44", "", "United Kingdom"),
                 Entry(false, "39", "", "Italy"), Entry(false, "911", "", "Emergency"),
                 Entry(false, "512", "TX", "Austin")}}),
    [](const auto& test) { return std::string(test.param.hotKey); });

TEST_F(FlowTest, PagingAndScrollingGoRoundTheListing) {
  std::string data;
  for (int code = 201; code <= 220; ++code) data += std::to_string(code) + "1NYPlace " + std::to_string(code) + "\r\n";
  TmuxSession session(ProgramCommand({WriteFile("twenty.dat", data)}));
  ASSERT_TRUE(session.WaitFor(kMenuCaption));
  session.SendText("U");

  struct Step {
    std::vector<std::string> keys;  // tmux key names; "text:" types the rest as it stands
    int top;                        // the code on the first row
    int markerRow;                  // where entry 1 shows its arrow, 0 when it is not on the page
  } steps[] = {
      {{}, 201, 7},
      {{"PageDown"}, 217, 11},  // 217 to 220, then 201 to 212
      {{"PageUp"}, 201, 7},
      {{"End"}, 220, 8},
      {{"Home"}, 201, 7},
      {{"Up"}, 220, 8},
      {{"Down"}, 201, 7},
      {{"Down"}, 202, 0},
      {{"Right"}, 218, 10},
      {{"Left"}, 202, 0},
      {{"text:P"}, 203, 0},           // the character with Down's code acts like Down
      {{"text:p", "Down"}, 204, 0},   // p only draws the page again
  };
  for (const Step& step : steps) {
    for (const std::string& key : step.keys) {
      if (key.rfind("text:", 0) == 0) {
        session.SendText(key.substr(5));
      } else {
        session.SendKeys({key});
      }
    }
    const std::string code = std::to_string(step.top);
    const std::string top = Entry(step.top == 201, code, "NY", "Place " + code);
    ASSERT_TRUE(WaitUntil([&] { return session.Text(kFirstEntryRow, kEntryFrom, kEntryTo) == top; }))
        << "after " << (step.keys.empty() ? "start" : step.keys.back()) << ": "
        << session.Text(kFirstEntryRow, kEntryFrom, kEntryTo);
    for (int row = kFirstEntryRow; row <= kLastEntryRow; ++row) {
      const int shown = (step.top - 201 + row - kFirstEntryRow) % 20 + 201;
      EXPECT_EQ(session.Text(row, kEntryFrom, kEntryTo),
                Entry(row == step.markerRow, std::to_string(shown), "NY", "Place " + std::to_string(shown)))
          << "top " << step.top << ", row " << row;
    }
  }
}

// The first `count` entries a search for `state` shows in the US listing of the shipped file: its
// United States records of that state, each with the continuation lines under it.
std::vector<std::string> ShippedUsEntries(const std::string& state, std::size_t count) {
  std::ifstream file(ShippedDataPath(), std::ios::binary);
  std::vector<std::string> entries;
  bool inGroup = false;
  for (std::string line; entries.size() < count && std::getline(file, line, '\r');) {
    if (!line.empty() && line[0] == '\n') line.erase(0, 1);
    const bool continuation = line.size() >= 6 && line.substr(4, 2) == "ZZ";
    if (!continuation) inGroup = line.size() >= 6 && line[3] == '1' && line.substr(4, 2) == state;
    if (inGroup)
      entries.push_back(continuation ? Entry(false, "", "", line.substr(6, 32))
                                     : Entry(entries.empty(), line.substr(0, 3), state, line.substr(6, 32)));
  }
  return entries;
}

TEST_F(FlowTest, SearchingUsCodesForTxListsTheTexasCodesAndEscapeReturnsToTheMenu) {
  const std::vector<std::string> texas = ShippedUsEntries("TX", 16);
  ASSERT_EQ(texas.size(), 16u) << "the shipped file has fewer Texas entries than a page";
  TmuxSession session(ProgramCommand({ShippedDataPath()}));
  ASSERT_TRUE(session.WaitFor(kMenuCaption));
  session.SendText("U");
  ASSERT_TRUE(session.WaitFor("AREA  ST  |--STATE or PORTION OF STATE---|", 5s, 5));
  session.SendKeys({"F1"});
  ASSERT_TRUE(session.WaitFor("Input: AREACODE (NNN)", 5s, 12));
  EXPECT_EQ(session.Text(11, 52, 75), std::string(24, '^'));
  EXPECT_TRUE(session.CursorVisible());
  EXPECT_EQ(session.CursorColumn(), 52);
  EXPECT_EQ(session.CursorRow(), 10);

  session.SendText("tx");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(WaitUntil([&] { return session.Text(kFirstEntryRow, kEntryFrom, kEntryTo) == texas[0]; }))
      << session.Text(kFirstEntryRow, kEntryFrom, kEntryTo);
  session.WaitForQuiet();
  for (int row = kFirstEntryRow; row <= kLastEntryRow; ++row)
    EXPECT_EQ(session.Text(row, kEntryFrom, kEntryTo), texas[row - kFirstEntryRow]) << row;
  EXPECT_EQ(session.Text(12, 52, 75).find("Input"), std::string::npos);  // the box has closed
  EXPECT_FALSE(session.CursorVisible());

  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitFor(kMenuCaption));
  EXPECT_TRUE(session.WaitFor("US Areacodes Sorted Numerically", 5s, 3));
  const auto cells = session.Cells();
  EXPECT_EQ(cells[1][15].back, kLightGrey);  // "US/AreaCode" is highlighted
  EXPECT_EQ(cells[1][15].fore, kBlue);
  EXPECT_EQ(cells[4][0].back, kBlue);  // the menu's colours are back
  EXPECT_EQ(cells[4][0].fore, kWhite);
}

TEST_F(FlowTest, APhoneNumberListsItsCodeAndF1ClosesTheBoxLeavingTheListing) {
  const std::string data = WriteFile("numbers.dat",
                                     "2031CTStamford\r\n"
                                     "2031ZZNorwalk\r\n"
                                     "5121TXAustin\r\n"
                                     "5121ZZRound Rock, Georgetown\r\n"
                                     "1  3YYCanada, United States\r\n"
                                     "44 3YYUnited Kingdom\r\n");
  TmuxSession session(ProgramCommand({data}));
  ASSERT_TRUE(session.WaitFor(kMenuCaption));
  session.SendText("D");
  ASSERT_TRUE(session.WaitFor("CODE  LOC |-------CITY NAME--------------|", 5s, 5));
  session.SendKeys({"F1"});
  ASSERT_TRUE(session.WaitFor("Input: AREACODE (NNN)", 5s, 12));
  session.SendText("(512) 555-0100");
  ASSERT_TRUE(session.WaitFor("(512) 555-0100", 5s, 10));
  session.SendKeys({"Enter"});

  const std::vector<std::string> listed = {
      Entry(true, "512", "TX", "Austin"), Entry(false, "", "", "Round Rock, Georgetown"),
      Entry(false, "1", "", "Canada, United States")};
  ASSERT_TRUE(WaitUntil([&] { return session.Text(kFirstEntryRow, kEntryFrom, kEntryTo) == listed[0]; }))
      << session.Text(kFirstEntryRow, kEntryFrom, kEntryTo);
  session.WaitForQuiet();
  const std::vector<std::string> before = session.Rows();
  for (int row = kFirstEntryRow; row <= kLastEntryRow; ++row) {
    const std::size_t i = static_cast<std::size_t>(row - kFirstEntryRow);
    EXPECT_EQ(session.Text(row, kEntryFrom, kEntryTo), i < listed.size() ? listed[i] : kBlankEntry) << row;
  }

  // F1 in the box: closed without a search, the same listing and page shown again.
  session.SendKeys({"F1"});
  ASSERT_TRUE(session.WaitFor("Input: AREACODE (NNN)", 5s, 12));
  session.SendText("+44 20 7946 0018");
  ASSERT_TRUE(session.WaitFor("+44 20 7946 0018", 5s, 10));
  session.SendKeys({"F1"});
  ASSERT_TRUE(WaitUntil([&] { return session.Text(12, 52, 75).find("Input") == std::string::npos; }));
  session.WaitForQuiet();
  EXPECT_EQ(session.Rows(), before);
  EXPECT_FALSE(session.CursorVisible());

  // The closed box left the view working: the international number, searched this time.
  session.SendKeys({"F1"});
  ASSERT_TRUE(session.WaitFor("Input: AREACODE (NNN)", 5s, 12));
  session.SendText("+44 20 7946 0018");
  session.SendKeys({"Enter"});
  const std::string uk = Entry(true, "44", "", "United Kingdom");
  EXPECT_TRUE(WaitUntil([&] { return session.Text(kFirstEntryRow, kEntryFrom, kEntryTo) == uk; }))
      << session.Text(kFirstEntryRow, kEntryFrom, kEntryTo);
  EXPECT_EQ(session.Text(kFirstEntryRow + 1, kEntryFrom, kEntryTo), kBlankEntry);
}

TEST_F(FlowTest, NoAtTheQuitQuestionBringsAFreshMenuAndYesLeavesABlankScreen) {
  TmuxSession session(RecordedCommand(ProgramCommand({SmallData()})), InDirectory());
  ASSERT_TRUE(session.WaitFor(kMenuCaption));
  session.SendKeys({"Right", "Right"});
  ASSERT_TRUE(session.WaitFor("Display All Non-US Areacodes in North America", 5s, 3));
  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitFor(kQuitQuestion, 5s, 3));
  session.SendText("n");
  ASSERT_TRUE(session.WaitFor(std::string(kQuitQuestion) + " No ", 5s, 3));
  ASSERT_TRUE(session.WaitFor("Numerical List of All Assigned Areacodes", 5s, 3));
  EXPECT_EQ(session.Cells()[1][1].back, kLightGrey);  // option 1 is highlighted again

  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitFor(kQuitQuestion, 5s, 3));
  session.SendText("y");
  ASSERT_TRUE(session.WaitFor(std::string(kQuitQuestion) + " Yes", 5s, 3));
  ASSERT_TRUE(session.WaitFor(kDoneMarker));
  EXPECT_EQ(ReadFile("status"), "0\n");

  // The marker went where the program left the cursor: column 1 of row 25.
  EXPECT_EQ(session.Text(25, 1, 17), kDoneMarker);
  EXPECT_TRUE(session.CursorVisible());
  const auto cells = session.Cells();
  for (int row = 1; row <= 25; ++row) {
    for (int column = row == 25 ? 18 : 1; column <= 80; ++column) {
      const StyledCell& cell = cells[row - 1][column - 1];
      EXPECT_EQ(cell.glyph, " ") << column << "," << row;
      EXPECT_EQ(cell.back, kBlue) << column << "," << row;
    }
  }
}

}  // namespace
}  // namespace kestrun::e2e
