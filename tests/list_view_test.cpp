// The list view: its screen, circular paging, the display markers, and the search it rebuilds for.
#include "screens/list_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/program_state.h"
#include "console/key_codes.h"
#include "testing/scripted_backend.h"

namespace kestrun {
namespace {

using keys::kEscape, keys::kF1, keys::kHome, keys::kUp, keys::kPgUp, keys::kLeft, keys::kRight, keys::kEnd,
    keys::kDown, keys::kPgDn;

// The view over the program's parts, as the main menu runs it.
void RunView(ProgramState& state, ViewMode mode) {
  RunListView(state.console, state.scheme, state.records, state.listing, state.listView, state.searchBox, mode);
}

const std::string kTitle = "KESTRUN  (Version 2.00)   2/01/90";
const std::string kFooter = "Scroll via PgUp/PgDn/HOME/END/Arrows - <ESC> To EXIT";

std::string Repeat(const std::string& glyph, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += glyph;
  return text;
}

// A screen row through the view: column 1 keeps the menu's blank, columns 2 and 77 are the frame,
// `inner` fills columns 3 to 76 (padded with blanks), columns 78 to 80 are the menu's blanks.
std::string Framed(const std::string& inner) {
  int glyphs = 0;
  for (char ch : inner) glyphs += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  return " │" + inner + std::string(static_cast<std::size_t>(74 - glyphs), ' ') + "│   ";
}

class ListViewTest : public ::testing::Test {
 protected:
  ScriptedBackend backend;
  std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>(backend);

  void SetUp() override { MenuScreen(15, 9); }

  // The screen as the menu leaves it: cleared in the menu's colours, which are current.
  void MenuScreen(int fore, int back) {
    state->scheme.TextFore = fore;
    state->scheme.TextBack = back;
    state->console.SetTextColour(fore);
    state->console.SetBackColour(back);
    state->console.ClearWindow();
  }
  void Add(std::string_view code, std::string_view kind, std::string_view st, std::string_view description) {
    AreaRecord& record = state->records.RecordTable[static_cast<std::size_t>(state->records.RecordCount++)];
    record.Code = code;
    record.Kind = kind;
    record.State = st;
    record.Description = description;
  }
  // `count` US records; entry n has the code 100 + n.
  void AddNumbered(int count) {
    for (int n = 1; n <= count; ++n) Add(std::to_string(100 + n), "1", "TX", "Entry " + std::to_string(n));
  }
  // Runs the view until its keys run out: the screen presented last is then the one the last
  // key led to.
  void RunUntilKeysRunOut(ViewMode mode) { EXPECT_THROW(RunView(*state, mode), ScriptExhausted); }
  const Screen& Shown() { return backend.Presented(); }
};

// The entries shown on the sixteen entry rows as "17 18 19 20 *1 2 ...", '*' being the marker.
std::string PageShown(const Screen& screen) {
  std::string page;
  for (int row = 7; row <= 22; ++row) {
    const std::string marker = RowText(screen, row, 6, 7);
    if (!page.empty()) page += ' ';
    if (marker == "→ ") {
      page += '*';
    } else if (marker != "  ") {
      page += "?" + marker;
    }
    page += std::to_string(std::stoi(RowText(screen, row, 8, 10)) - 100);
  }
  return page;
}

// The sixteen entries from `first` on in a circular listing of `count`, entry 1 marked.
std::string PageFrom(int first, int count) {
  std::string page;
  for (int i = 0; i < 16; ++i) {
    const int entry = (first - 1 + i) % count + 1;
    if (!page.empty()) page += ' ';
    if (entry == 1) page += '*';
    page += std::to_string(entry);
  }
  return page;
}

TEST_F(ListViewTest, DrawsFrameHeaderFooterAndEntriesInTheListColours) {
  Add("512", "1", "TX", "Central Texas");
  Add("210", "1", "TX", "San Antonio");
  Add("416", "2", "ON", "Toronto");  // another Kind: not in the US listing
  RunUntilKeysRunOut(UsAreaCodes);

  const std::string blankRow = Framed("");
  const std::vector<std::string> expected = {
      std::string(21, ' ') + kTitle + std::string(26, ' '),
      std::string(80, ' '),
      std::string(80, ' '),
      " ╒" + Repeat("═", 74) + "╕   ",
      Framed("     AREA  ST  |--STATE or PORTION OF STATE---| F1: TOGGLES SEARCH WINDOW!"),
      " │" + Repeat("─", 74) + "│   ",
      Framed("   → 512   TX  Central Texas"),
      Framed("     210   TX  San Antonio"),
  };
  for (int row = 1; row <= 8; ++row) EXPECT_EQ(RowText(Shown(), row), expected[row - 1]) << "row " << row;
  for (int row = 9; row <= 22; ++row) EXPECT_EQ(RowText(Shown(), row), blankRow) << "padding row " << row;
  EXPECT_EQ(RowText(Shown(), 23), Framed(std::string(10, ' ') + kFooter));
  EXPECT_EQ(RowText(Shown(), 24), " ╘" + Repeat("═", 74) + "╛   ");
  EXPECT_EQ(RowText(Shown(), 25), std::string(80, ' '));

  // The title goes out in yellow on the menu's background; the view is white on black, its
  // header, search hint and footer yellow; the rest of the screen keeps the menu's blue.
  const std::string viewBack = "1" + std::string(76, '0') + "111";
  EXPECT_EQ(RowForeground(Shown(), 1), std::string(21, 'F') + std::string(33, 'E') + std::string(26, 'F'));
  EXPECT_EQ(RowBackground(Shown(), 1), std::string(80, '1'));
  EXPECT_EQ(RowForeground(Shown(), 5), std::string(7, 'F') + std::string(42, 'E') + "F" + std::string(26, 'E') +
                                           std::string(4, 'F'));
  EXPECT_EQ(RowForeground(Shown(), 23), std::string(12, 'F') + std::string(kFooter.size(), 'E') +
                                            std::string(80 - 12 - kFooter.size(), 'F'));
  for (int row : {4, 5, 6, 7, 22, 24}) {
    EXPECT_EQ(RowBackground(Shown(), row), viewBack) << "row " << row;
    if (row != 5) {
      EXPECT_EQ(RowForeground(Shown(), row), std::string(80, 'F')) << "row " << row;
    }
  }
  EXPECT_EQ(RowBackground(Shown(), 25), std::string(80, '1'));
  EXPECT_EQ(state->scheme.TextFore, 15);
  EXPECT_EQ(state->scheme.TextBack, 0);
}

TEST_F(ListViewTest, EachModeHasItsHeader) {
  struct Case {
    ViewMode mode;
    std::string header;
  } cases[] = {
      {AllAreaCodes, "AREA  LOC |---------DESCRIPTION----------|"},
      {UsAreaCodes, "AREA  ST  |--STATE or PORTION OF STATE---|"},
      {NonUsAreaCodes, "AREA  LOC |----NON-U.S.  LOCATION -------|"},
      {CountryCodes, "CODE      |------- COUNTRY NAME ---------|"},
      {WholeDatabase, "CODE  LOC |-------CITY NAME--------------|"},
  };
  for (const Case& c : cases) {
    RunUntilKeysRunOut(c.mode);
    EXPECT_EQ(RowText(Shown(), 5, 8, 49), c.header) << "mode " << c.mode;
  }
}

TEST_F(ListViewTest, PagingKeysMoveAroundTheCircularListing) {
  struct Case {
    const char* name;
    int count;
    std::vector<int> keys;
    int first;  // the entry the page then starts with
  } cases[] = {
      {"first page", 20, {}, 1},
      {"PgDn", 20, {0, kPgDn}, 17},
      {"PgDn twice wraps", 20, {0, kPgDn, 0, kPgDn}, 13},
      {"PgDn then PgUp", 20, {0, kPgDn, 0, kPgUp}, 1},
      {"PgUp on the first page", 20, {0, kPgUp}, 5},
      {"Home", 20, {0, kPgDn, 0, kHome}, 1},
      {"End", 20, {0, kEnd}, 20},
      {"Up on the first page", 20, {0, kUp}, 20},
      {"Up then Down", 20, {0, kUp, 0, kDown}, 1},
      {"Down", 20, {0, kDown}, 2},
      {"Left is PgUp", 20, {0, kLeft}, 5},
      {"Right is PgDn", 20, {0, kRight}, 17},
      {"the 0 of an extended key redraws the same page", 20, {0, kPgDn, 0}, 17},
      {"another key redraws", 20, {0, kDown, 'x'}, 2},
      {"P is Down", 20, {'P'}, 2},
      {"p only redraws", 20, {'p'}, 1},
      {"Q is PgDn", 20, {'Q'}, 17},
      {"I is PgUp", 20, {'I'}, 5},
      {"O is End", 20, {'O'}, 20},
      {"H is Up", 20, {'H'}, 20},
      {"K is Left", 20, {'K'}, 5},
      {"M is Right", 20, {'M'}, 17},
      {"G is Home", 20, {'Q', 'G'}, 1},
      {"16: PgDn shows the same page", 16, {0, kPgDn}, 1},
      {"16: End", 16, {0, kEnd}, 16},
      {"16: Up", 16, {0, kUp}, 16},
      {"16: PgUp wraps by whole listings", 16, {0, kDown, 0, kPgUp}, 2},
      {"16: PgUp from the first page", 16, {0, kPgUp}, 1},
  };
  for (const Case& c : cases) {
    ScriptedBackend fresh;
    auto run = std::make_unique<ProgramState>(fresh);
    for (int n = 1; n <= c.count; ++n) {
      AreaRecord& record = run->records.RecordTable[static_cast<std::size_t>(n - 1)];
      record.Code.Assign(std::to_string(100 + n));
      record.Kind.Assign("1");
    }
    run->records.RecordCount = c.count;
    for (int key : c.keys) fresh.QueueKey(key);
    EXPECT_THROW(RunView(*run, UsAreaCodes), ScriptExhausted) << c.name;
    EXPECT_EQ(PageShown(fresh.Presented()), PageFrom(c.first, c.count)) << c.name;
  }
}

// A data byte 7 rings the bell each time its entry is written, the 0 of an extended key (which
// shows the same page again) too.
TEST_F(ListViewTest, AnEntryThatRingsRingsEachTimeItsPageIsShown) {
  AddNumbered(20);
  state->records.RecordTable[14].Description.Assign("Bell\a");
  backend.QueueKeys({0, kDown, 0, kPgDn, 0});  // pages from 1, 1, 2, 2, 18, 18
  RunUntilKeysRunOut(UsAreaCodes);
  EXPECT_EQ(backend.SoundCount(), 4u) << "four of the six pages show entry 15";
  for (std::size_t i = 0; i < backend.SoundCount(); ++i) EXPECT_EQ(backend.SoundAt(i).hertz, -1);
}

TEST_F(ListViewTest, YyHidesTheStateAndZzShowsOnlyTheDescription) {
  Add("800", "1", "YY", "Toll free");
  Add("212", "1", "NY", "New York City");
  Add("999", "1", "ZZ", "Manhattan and the Bronx");
  Add("yy1", "1", "yy", "lower case is no marker");
  RunUntilKeysRunOut(UsAreaCodes);
  EXPECT_EQ(RowText(Shown(), 7, 6, 49), "→ 800       Toll free" + std::string(23, ' '));
  EXPECT_EQ(RowText(Shown(), 8, 6, 49), "  212   NY  New York City" + std::string(19, ' '));
  EXPECT_EQ(RowText(Shown(), 9, 6, 49), "            Manhattan and the Bronx" + std::string(9, ' '));
  EXPECT_EQ(RowText(Shown(), 10, 6, 49), "  yy1   yy  lower case is no marker" + std::string(9, ' '));
  // Only the row shown is changed, not the listing.
  EXPECT_EQ(state->listing.Entry(0).State.View(), "YY");
  EXPECT_EQ(state->listing.Entry(2).Code.View(), "999");
  EXPECT_EQ(state->listing.Entry(2).State.View(), "ZZ");
}

TEST_F(ListViewTest, AShortRowLeavesNothingOfTheEntryShownBeforeIt) {
  AddNumbered(16);
  state->records.RecordTable[0].Description.Assign(std::string(32, 'L'));
  Add("2", "1", "", "");  // a line that held only two characters; it is entry 17
  backend.QueueKeys({0, kPgDn});
  RunUntilKeysRunOut(UsAreaCodes);
  EXPECT_EQ(RowText(Shown(), 7), Framed("     2"));
}

// Fields once longer keep their old characters past the length: none of them may show.
TEST_F(ListViewTest, NothingPastAFieldsLengthShows) {
  Add("123", "1", "NY", std::string(32, 'L'));
  AreaRecord& record = state->records.RecordTable[0];
  record.Code.Assign("12");
  record.State.Assign("N");
  record.Description.Assign("Short");
  Add("999", "1", "ZZ", std::string(32, 'M'));
  state->records.RecordTable[1].Description.Assign("Cont");
  RunUntilKeysRunOut(UsAreaCodes);
  EXPECT_EQ(RowText(Shown(), 7, 6, 72), "→ 12   N  Short" + std::string(52, ' '));
  EXPECT_EQ(RowText(Shown(), 8, 6, 72), "            Cont" + std::string(51, ' '));
}

TEST_F(ListViewTest, F1SearchRebuildsTheListingInPlace) {
  Add("512", "1", "TX", "Central Texas");
  Add("303", "1", "CO", "Denver, TX Street");  // TX outside the state column: no match
  Add("210", "1", "TX", "San Antonio");
  backend.QueueKeys({0, kPgDn, 0, kF1});
  backend.QueueText("tx\r");
  RunUntilKeysRunOut(UsAreaCodes);

  EXPECT_EQ(state->listing.SearchText.View(), "TX");
  EXPECT_EQ(state->listing.SearchLength, 0);  // the search applied to this one build
  EXPECT_EQ(state->listing.ResultCount, 16);
  EXPECT_EQ(RowText(Shown(), 7), Framed("   → 512   TX  Central Texas"));
  EXPECT_EQ(RowText(Shown(), 8), Framed("     210   TX  San Antonio"));
  // The box is gone: the frame and the blank entries were drawn again over it.
  for (int row = 9; row <= 22; ++row) EXPECT_EQ(RowText(Shown(), row), Framed("")) << "row " << row;
  EXPECT_EQ(RowText(Shown(), 5, 8, 49), "AREA  ST  |--STATE or PORTION OF STATE---|");
  EXPECT_EQ(RowBackground(Shown(), 15), "1" + std::string(76, '0') + "111");
  // Closing the box blanked the start of row 1 in the list colours; the title came back over it.
  EXPECT_EQ(RowText(Shown(), 1), std::string(21, ' ') + kTitle + std::string(26, ' '));
  EXPECT_EQ(RowBackground(Shown(), 1), std::string(54, '0') + std::string(26, '1'));
  EXPECT_FALSE(Shown().cursorVisible);
}

TEST_F(ListViewTest, F1InTheSearchBoxPutsBackTheListingItsSearchAndItsPage) {
  // The screen after a search for TX and PgDn, then the same with the box opened, typed into and
  // closed by F1: nothing may differ, and the listing of the TX search is still the one shown.
  auto run = [](const std::vector<int>& moreKeys, Screen& shown) {
    ScriptedBackend fresh;
    auto view = std::make_unique<ProgramState>(fresh);
    for (int n = 1; n <= 22; ++n) {
      AreaRecord& record = view->records.RecordTable[static_cast<std::size_t>(n - 1)];
      record.Code.Assign(std::to_string(100 + n));
      record.Kind.Assign("1");
      record.State.Assign(n <= 20 ? "TX" : "NY");
      record.Description.Assign("Entry " + std::to_string(n));
    }
    view->records.RecordCount = 22;
    fresh.QueueKeys({0, kF1});
    fresh.QueueText("tx\r");
    fresh.QueueKeys({0, kPgDn});
    for (int key : moreKeys) fresh.QueueKey(key);
    EXPECT_THROW(RunView(*view, UsAreaCodes), ScriptExhausted);
    shown = fresh.Presented();
    EXPECT_EQ(view->listing.ResultCount, 20);
    EXPECT_EQ(view->listing.SearchText.View(), "TX");
  };
  Screen before{}, boxOpen{}, after{};
  run({}, before);
  run({0, kF1, 'a', 'b'}, boxOpen);
  run({0, kF1, 'a', 'b', 0, kF1}, after);
  ASSERT_EQ(RowText(boxOpen, 10, 52, 75), "ab" + std::string(22, ' '));  // the box was open
  EXPECT_EQ(PageShown(before), PageFrom(17, 20));
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(RowText(after, row), RowText(before, row)) << "row " << row;
    EXPECT_EQ(RowForeground(after, row), RowForeground(before, row)) << "row " << row;
    EXPECT_EQ(RowBackground(after, row), RowBackground(before, row)) << "row " << row;
  }
  EXPECT_FALSE(after.cursorVisible);

  // The view goes on from the page it put back.
  Screen down{};
  run({0, kF1, 0, kF1, 0, kDown}, down);
  EXPECT_EQ(PageShown(down), PageFrom(18, 20));
}

TEST_F(ListViewTest, SemicolonOpensTheSearchLikeF1) {
  Add("512", "1", "TX", "Central Texas");
  Add("210", "1", "TX", "Austin 512 area");
  Add("713", "1", "TX", "Houston");
  backend.QueueText(";512\r");
  RunUntilKeysRunOut(UsAreaCodes);
  EXPECT_EQ(RowText(Shown(), 7, 8, 10), "512");
  EXPECT_EQ(RowText(Shown(), 8, 8, 10), "210");
  EXPECT_EQ(RowText(Shown(), 9, 8, 10), "   ");
}

TEST_F(ListViewTest, EscapeAfterASearchReturnsWithTheMenusColours) {
  struct Case {
    int fore, back, attribute;
  } cases[] = {{15, 9, 0x1F}, {15, 0, 0x0F}, {14, 3, 0x3E}};  // the last: whatever the view found
  AddNumbered(3);
  for (const Case& c : cases) {
    MenuScreen(c.fore, c.back);
    backend.QueueKeys({0, kF1});
    backend.QueueText("1\r");
    backend.QueueKeys({0, kDown, kEscape});
    RunView(*state, UsAreaCodes);
    EXPECT_EQ(state->scheme.TextFore, c.fore);
    EXPECT_EQ(state->scheme.TextBack, c.back);
    EXPECT_EQ(state->console.CurrentAttribute(), c.attribute);
    // The view's window and row 25 are cleared in the menu's colours.
    const Screen& screen = state->console.GetScreen();
    const std::string back(80, static_cast<char>('0' + c.back % 8));
    for (int row = 4; row <= 25; ++row) {
      EXPECT_EQ(RowText(screen, row), std::string(80, ' ')) << "row " << row;
      EXPECT_EQ(RowBackground(screen, row), back) << "row " << row;
    }
    EXPECT_EQ(backend.KeysLeft(), 0u);
  }
}

}  // namespace
}  // namespace kestrun
