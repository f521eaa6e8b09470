// The search box: its screen, what typing gives as the search text, and the colours it puts back.
#include "screens/search_box.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/program_state.h"
#include "testing/scripted_backend.h"

namespace kestrun {
namespace {

class SearchBoxTest : public ::testing::Test {
 protected:
  ScriptedBackend backend;
  std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>(backend);

  // The box opens over a list view: white on black, the screen filled with dots so that what the
  // box leaves alone can be seen.
  void SetUp() override {
    state->scheme.TextFore = 15;
    state->scheme.TextBack = 0;
    state->console.SetTextColour(15);
    state->console.SetBackColour(0);
    for (int i = 0; i < 80 * 25 - 1; ++i) state->console.WriteChar('.');
  }
  std::string Typed(const std::string& keys) {
    backend.QueueText(keys);
    RunSearchBox(state->console, state->scheme, state->searchBox, state->listing);
    return std::string(state->listing.SearchText.View());
  }
};

TEST_F(SearchBoxTest, DrawsTheBoxBlackOnGreyAndReadsOnItsFirstRow) {
  backend.QueueText("ab");
  EXPECT_THROW(RunSearchBox(state->console, state->scheme, state->searchBox, state->listing), ScriptExhausted);
  const Screen& shown = backend.Presented();
  const std::string rows[] = {
      "ab                      ",  // echoed as typed; the text is upper-cased when stored
      "^^^^^^^^^^^^^^^^^^^^^^^^",
      "Input: AREACODE (NNN)   ",
      "   or  CountryCode      ",
      "   or  State Abbrev (XX)",
      "   or  Any Partial Text ",
      " (Upper/Lower Case OK)  ",
      "     \"ENTER\"  to exit   ",
  };
  for (int row = 10; row <= 17; ++row) {
    EXPECT_EQ(RowText(shown, row, 51, 76), "." + rows[row - 10] + ".") << "row " << row;
    EXPECT_EQ(RowForeground(shown, row).substr(50, 26), "F" + std::string(24, '0') + "F") << "row " << row;
    EXPECT_EQ(RowBackground(shown, row).substr(50, 26), "0" + std::string(24, '7') + "0") << "row " << row;
  }
  EXPECT_EQ(RowText(shown, 18, 51, 76), std::string(26, '.'));  // the box's last row is left as it was
  EXPECT_TRUE(shown.cursorVisible);
  EXPECT_EQ(shown.cursorColumn, 54);
  EXPECT_EQ(shown.cursorRow, 10);
}

TEST_F(SearchBoxTest, TypingGivesTheUpperCasedTextWithoutTrailingBlanks) {
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz";
  struct Case {
    const char* name;
    std::string keys;
    std::string text;
    int length;
  } cases[] = {
      {"state", "tx\r", "TX", 2},
      {"leading blank kept", " 512\r", " 512", 4},
      {"inner blanks kept, trailing dropped", "a b  \r", "A B", 3},
      {"Enter alone", "\r", " ", 1},
      {"blanks only", "   \r", " ", 1},
      {"only a to z upper-cased", "Tx-9\xe9{\r", "TX-9\xe9{", 6},
      {"Escape clears what was typed", "abc\x1b" "de\r", "DE", 2},
      {"a semicolon is a character", "a;b\r", "A;B", 3},
      {"25 keys keep 24", alphabet.substr(0, 25) + "\r", "ABCDEFGHIJKLMNOPQRSTUVWX", 24},
      {"Backspace after the 24th erases the 24th", alphabet.substr(0, 25) + "\bz\r", "ABCDEFGHIJKLMNOPQRSTUVWZ", 24},
  };
  for (const Case& c : cases) {
    ScriptedBackend fresh;
    auto run = std::make_unique<ProgramState>(fresh);
    fresh.QueueText(c.keys);
    RunSearchBox(run->console, run->scheme, run->searchBox, run->listing);
    EXPECT_EQ(run->listing.SearchText.View(), c.text) << c.name;
    EXPECT_EQ(run->listing.SearchLength, c.length) << c.name;
    EXPECT_EQ(TrimmedLength(run->searchBox), c.length) << c.name;
  }
}

TEST_F(SearchBoxTest, EscapeKeepsTheBoxOpenAndTheEchoStaysOffTheCaretRow) {
  backend.QueueText("abc\x1b" "d");
  EXPECT_THROW(RunSearchBox(state->console, state->scheme, state->searchBox, state->listing), ScriptExhausted);
  EXPECT_EQ(RowText(backend.Presented(), 10, 52, 75), "d" + std::string(23, ' '));

  ScriptedBackend full;
  auto run = std::make_unique<ProgramState>(full);
  full.QueueText(std::string(30, 'q'));
  EXPECT_THROW(RunSearchBox(run->console, run->scheme, run->searchBox, run->listing), ScriptExhausted);
  EXPECT_EQ(RowText(full.Presented(), 10, 52, 75), std::string(24, 'q'));
  EXPECT_EQ(RowText(full.Presented(), 11, 52, 75), std::string(24, '^'));
}

TEST_F(SearchBoxTest, ClosingPutsBackTheColoursItFoundAndClearsTheBox) {
  // Colours other than the list view's show that the box restores what it saved.
  state->scheme.TextFore = 14;
  state->scheme.TextBack = 3;
  state->console.SetTextColour(14);
  state->console.SetBackColour(3);
  EXPECT_EQ(Typed("512\r"), "512");
  EXPECT_EQ(state->scheme.TextFore, 14);
  EXPECT_EQ(state->scheme.TextBack, 3);
  EXPECT_EQ(state->console.CurrentAttribute(), 0x3E);
  EXPECT_FALSE(state->console.GetScreen().cursorVisible);

  const Screen& screen = state->console.GetScreen();
  for (int row = 10; row <= 18; ++row) {
    EXPECT_EQ(RowText(screen, row, 51, 76), "." + std::string(24, ' ') + ".") << "row " << row;
    EXPECT_EQ(RowBackground(screen, row).substr(50, 26), "0" + std::string(24, '3') + "0") << "row " << row;
  }
  // Columns 1 to 23 of screen row 1 are blanked too, in the colours put back.
  EXPECT_EQ(RowText(screen, 1), std::string(23, ' ') + std::string(57, '.'));
  EXPECT_EQ(RowBackground(screen, 1), std::string(23, '3') + std::string(57, '0'));
  EXPECT_EQ(RowText(screen, 2), std::string(80, '.'));
}

TEST_F(SearchBoxTest, F1ClosesTheBoxWithoutASearch) {
  Listing& listing = state->listing;
  listing.SearchText.Assign("TX");
  listing.SearchLength = 0;  // the listing built with TX is on the screen
  backend.QueueText("abc");
  backend.QueueKeys({0, 59});
  EXPECT_FALSE(RunSearchBox(state->console, state->scheme, state->searchBox, listing));
  EXPECT_EQ(listing.SearchText.View(), "TX");
  EXPECT_EQ(listing.SearchLength, 0);
  EXPECT_EQ(backend.KeysLeft(), 0u);
  // Closed as after Enter: the list view's colours back, the box cleared, the cursor hidden.
  EXPECT_EQ(state->scheme.TextFore, 15);
  EXPECT_EQ(state->scheme.TextBack, 0);
  EXPECT_EQ(state->console.CurrentAttribute(), 0x0F);
  EXPECT_FALSE(state->console.GetScreen().cursorVisible);
  for (int row = 10; row <= 18; ++row)
    EXPECT_EQ(RowText(state->console.GetScreen(), row, 51, 76), "." + std::string(24, ' ') + ".") << "row " << row;

  backend.QueueText("ok\r");
  EXPECT_TRUE(RunSearchBox(state->console, state->scheme, state->searchBox, listing));
  EXPECT_EQ(listing.SearchText.View(), "OK");
}

}  // namespace
}  // namespace kestrun
