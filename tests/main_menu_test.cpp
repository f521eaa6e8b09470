// The main menu screen, its passes, and the quit question.
#include "app/main_menu.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <utility>

#include "console/key_codes.h"
#include "screens/text_helpers.h"
#include "testing/scripted_backend.h"

namespace kestrun {
namespace {

using keys::kRight;
constexpr std::string_view kTitle = "KESTRUN  (Version 2.00)   2/01/90";

std::string Runs(std::initializer_list<std::pair<char, int>> runs) {
  std::string digits;
  for (auto [digit, length] : runs) digits.append(static_cast<std::size_t>(length), digit);
  return digits;
}

std::string Padded(std::string_view text) { return std::string(text) + std::string(80 - text.size(), ' '); }

class MainMenuTest : public ::testing::Test {
 protected:
  // The screen as start-up leaves it: cleared white on blue (on black in MONO), the title on row 1.
  void StartUp(bool mono) {
    state.flags.MonoMode = mono;
    state.scheme.TextFore = 15;
    state.scheme.TextBack = mono ? 0 : 9;
    state.console.SetTextColour(15);
    state.console.SetBackColour(mono ? 0 : 1);
    state.console.ClearWindow();
    state.console.SetCursorVisible(false);
    WriteAt(state.console, state.scheme, kTitle, 22, 1);
  }

  // Runs the menu on `keys`; false when the keys ran out first.
  bool Menu(std::initializer_list<int> keys) {
    backend.QueueKeys(keys);
    try {
      RunMainMenu(state);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }

  const Screen& shown() { return backend.Presented(); }

  ScriptedBackend backend;
  ProgramState state{backend};
};

struct SchemeCase {
  bool mono;
  char back;           // how TextBack shows
  char highlightFore;  // HighlightFore
};

class MainMenuScreenTest : public MainMenuTest, public ::testing::WithParamInterface<SchemeCase> {};

TEST_P(MainMenuScreenTest, TheWholeScreenAtTheFirstKey) {
  const SchemeCase scheme = GetParam();
  StartUp(scheme.mono);
  for (int row = 2; row <= 25; ++row) {  // whatever was below the title is replaced
    state.console.MoveTo(1, row);
    state.console.WriteText("########");
  }
  state.console.MoveTo(72, 25);
  state.console.WriteText("########");  // up to column 79: writing column 80 of row 25 would scroll
  ASSERT_FALSE(Menu({}));

  struct Row {
    std::string text, fore, back;
  };
  const Row blank{Padded(""), Runs({{'F', 80}}), Runs({{scheme.back, 80}})};
  std::array<Row, 26> expected;
  expected.fill(blank);
  expected[1] = {Padded("                     KESTRUN  (Version 2.00)   2/01/90"),
                 Runs({{'F', 21}, {'E', 33}, {'F', 26}}), blank.back};
  expected[2] = {" AreaCodes    US/AreaCode  Non-US/A-Cd  CountryCode  DataBase     Quit          ",
                 Runs({{'F', 1}, {scheme.highlightFore, 9}, {'F', 70}}),
                 Runs({{scheme.back, 1}, {'7', 9}, {scheme.back, 70}})};
  expected[3] = {Padded("Numerical List of All Assigned Areacodes"), blank.fore, blank.back};
  expected[12] = {Padded("                          Pick an Option-- or Quit"),
                  Runs({{'F', 26}, {'E', 24}, {'F', 30}}), blank.back};
  expected[13] = {Padded("             (Move Slidebar or Enter First Letter of Option Text)"),
                  Runs({{'F', 13}, {'E', 52}, {'F', 15}}), blank.back};
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(RowText(shown(), row), expected[row].text) << "row " << row;
    EXPECT_EQ(RowForeground(shown(), row), expected[row].fore) << "row " << row;
    EXPECT_EQ(RowBackground(shown(), row), expected[row].back) << "row " << row;
  }
  EXPECT_FALSE(shown().cursorVisible);
}

INSTANTIATE_TEST_SUITE_P(Schemes, MainMenuScreenTest,
                         ::testing::Values(SchemeCase{false, '1', '1'}, SchemeCase{true, '0', '0'}),
                         [](const auto& scheme) { return std::string(scheme.param.mono ? "Mono" : "Colour"); });

TEST_F(MainMenuTest, EachPassHighlightsTheLastChoice) {
  struct Case {
    const char* name;
    std::initializer_list<int> keys;
    int column, length;
    std::string_view help;
  } cases[] = {
      // Escape (27) closes the listing each choice opens.
      {"a listing chosen with the arrows", {0, kRight, 13, 27}, 15, 11, "US Areacodes Sorted Numerically"},
      {"a listing chosen by its letter", {'d', 27}, 54, 8, "Display Entire DataBase. You May Scan for ANYTHING!"},
      {"a function key brings up Quit", {0, 63}, 67, 4, "Exit The Program"},
  };
  for (const Case& c : cases) {
    ScriptedBackend fresh;
    ProgramState run(fresh);
    fresh.QueueKeys(c.keys);
    EXPECT_THROW(RunMainMenu(run), ScriptExhausted) << c.name;
    const Screen& seen = fresh.Presented();
    EXPECT_EQ(RowBackground(seen, 2), Runs({{'1', c.column - 1}, {'7', c.length}, {'1', 81 - c.column - c.length}}))
        << c.name;
    EXPECT_EQ(RowText(seen, 3), Padded(c.help)) << c.name;
    EXPECT_EQ(RowText(seen, 12, 27, 50), "Pick an Option-- or Quit") << c.name;
  }
}

TEST_F(MainMenuTest, EscapeGoesStraightToTheQuitQuestion) {
  StartUp(false);
  ASSERT_TRUE(Menu({27, 'y'}));
  EXPECT_TRUE(state.flags.QuitConfirmed);
  EXPECT_EQ(RowText(shown(), 3), Padded("Are You Sure You Want To Quit? (Y/N) Yes"));
  EXPECT_EQ(RowForeground(shown(), 3), Runs({{'F', 80}}));
  EXPECT_EQ(RowBackground(shown(), 3), Runs({{'1', 80}}));
}

TEST_F(MainMenuTest, QuitQuestionAnswersRefusalsAndBeeps) {
  struct Case {
    const char* name;
    std::initializer_list<int> keys;
    bool confirmed;
    int beeps;
  } cases[] = {
      {"Y", {'Y'}, true, 0},
      {"y", {'y'}, true, 0},
      {"N", {'N'}, false, 0},
      {"n", {'n'}, false, 0},
      {"other letters and Escape are refused", {'x', 'q', 27, 13, 'n'}, false, 4},
      {"an arrow beeps for its 0 and its scan code", {0, 72, 'y'}, true, 2},
      {"Shift-F6's scan code counts as Y", {0, 89}, true, 1},
      {"Ctrl-Break is refused", {3, 'N'}, false, 1},
  };
  for (const Case& c : cases) {
    ScriptedBackend fresh;
    ProgramState run(fresh);
    run.flags.QuitConfirmed = !c.confirmed;  // the question decides afresh
    fresh.QueueKey(27);
    fresh.QueueKeys(c.keys);
    RunMainMenu(run);
    EXPECT_EQ(run.flags.QuitConfirmed, c.confirmed) << c.name;
    EXPECT_EQ(fresh.KeysLeft(), 0u) << c.name;

    ASSERT_EQ(fresh.SoundCount(), static_cast<std::size_t>(3 * c.beeps)) << c.name;
    for (int beep = 0; beep < c.beeps; ++beep) {
      const long start = 57L * beep;
      const std::size_t at = static_cast<std::size_t>(3 * beep);
      EXPECT_EQ(fresh.SoundAt(at).hertz, 1300) << c.name;
      EXPECT_EQ(fresh.SoundAt(at).atMs, start) << c.name;
      EXPECT_EQ(fresh.SoundAt(at + 1).hertz, 830) << c.name;
      EXPECT_EQ(fresh.SoundAt(at + 1).atMs, start + 35) << c.name;
      EXPECT_EQ(fresh.SoundAt(at + 2).hertz, 0) << c.name;
      EXPECT_EQ(fresh.SoundAt(at + 2).atMs, start + 57) << c.name;
    }
    // The answer is on the screen while the half second passes, and ends the question.
    EXPECT_EQ(fresh.ClockMs(), 57L * c.beeps + 500) << c.name;
    EXPECT_EQ(RowText(fresh.Presented(), 3, 1, 41),
              std::string("Are You Sure You Want To Quit? (Y/N)") + (c.confirmed ? " Yes " : " No  "))
        << c.name;
    EXPECT_EQ(fresh.Presented().cursorColumn, 41) << c.name << ": both answers are four characters";
  }
}

TEST_F(MainMenuTest, EachRefusalAtTheQuitQuestionDropsWhatWasTypedBehindIt) {
  ScriptedBackend fresh;
  ProgramState run(fresh);
  fresh.QueueKeys({27, 'x', 0, 72, 'n'});
  RunMainMenu(run);
  EXPECT_EQ(fresh.DiscardCount(), 3) << "x, the arrow's 0 and its scan code";
  EXPECT_FALSE(run.flags.QuitConfirmed);
}

TEST_F(MainMenuTest, AnsweringNoBringsBackAFreshMenu) {
  StartUp(false);
  ASSERT_TRUE(Menu({0, kRight, 0, kRight, 27, 'n'}));
  EXPECT_FALSE(state.flags.QuitConfirmed);
  // A box may have left other colours behind; every call sets the scheme afresh.
  state.scheme.HighlightFore = 4;
  state.scheme.HighlightBack = 2;
  state.scheme.MenuRow = 9;
  ASSERT_FALSE(Menu({}));
  EXPECT_EQ(RowForeground(shown(), 2), Runs({{'F', 1}, {'1', 9}, {'F', 70}}));
  EXPECT_EQ(RowBackground(shown(), 2), Runs({{'1', 1}, {'7', 9}, {'1', 70}}));
  EXPECT_EQ(RowText(shown(), 3), Padded("Numerical List of All Assigned Areacodes"));
  EXPECT_EQ(RowText(shown(), 9), Padded(""));
}

}  // namespace
}  // namespace kestrun
