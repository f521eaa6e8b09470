// The option bar: drawing, highlight and every key rule.
#include "screens/option_bar.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/program_state.h"
#include "console/key_codes.h"
#include "testing/scripted_backend.h"

namespace kestrun {
namespace {

using keys::kUp, keys::kPgDn, keys::kHome, keys::kLeft, keys::kRight, keys::kEnd;

// A row of colour digits from runs of (digit, length).
std::string Runs(std::initializer_list<std::pair<char, int>> runs) {
  std::string digits;
  for (auto [digit, length] : runs) digits.append(static_cast<std::size_t>(length), digit);
  return digits;
}

class OptionBarTest : public ::testing::Test {
 protected:
  OptionBarTest() {
    state.scheme.TextFore = 15;
    state.scheme.TextBack = 9;
    state.scheme.HighlightFore = 1;
    state.scheme.HighlightBack = 15;
    state.scheme.MenuRow = 2;
    SetOptions({{"AreaCodes", "Numerical List of All Assigned Areacodes"},
                {"US/AreaCode", "US Areacodes Sorted Numerically"},
                {"Non-US/A-Cd", "Display All Non-US Areacodes in North America"},
                {"CountryCode", "Display All Foreign Country Dialing Codes"},
                {"DataBase", "Display Entire DataBase. You May Scan for ANYTHING!"},
                {"Quit", "Exit The Program"}});
  }

  void SetOptions(std::vector<std::pair<std::string, std::string>> options) {
    count = static_cast<int>(options.size());
    for (int i = 0; i < count; ++i) {
      state.options[i].Name.Assign(options[i].first);
      state.options[i].Help.Assign(options[i].second);
    }
  }

  // Runs the bar with `keys`; -1 when the keys ran out before a choice.
  int Select(int initial, std::initializer_list<int> keys) {
    backend.QueueKeys(keys);
    try {
      return SelectOption(state.console, state.scheme, state.options, initial, count);
    } catch (const ScriptExhausted&) {
      return -1;
    }
  }

  // A selection on a fresh console with this fixture's options and scheme.
  struct FreshRun {
    ScriptedBackend backend;
    ProgramState state{backend};
    int chosen = -1;  // -1 when the keys ran out before a choice
  };
  std::unique_ptr<FreshRun> SelectFresh(int initial, std::initializer_list<int> keys) {
    auto run = std::make_unique<FreshRun>();
    run->state.options = state.options;
    run->backend.QueueKeys(keys);
    try {
      run->chosen = SelectOption(run->state.console, run->state.scheme, run->state.options, initial, count);
    } catch (const ScriptExhausted&) {
    }
    return run;
  }

  // What the user saw at the last key wait.
  const Screen& shown() { return backend.Presented(); }

  ScriptedBackend backend;
  ProgramState state{backend};
  int count = 0;
};

TEST_F(OptionBarTest, KeysChooseOptions) {
  struct Case {
    const char* name;
    int initial;
    std::initializer_list<int> keys;
    int chosen;
  } cases[] = {
      {"enter", 1, {13}, 1},
      {"right", 1, {0, kRight, 13}, 2},
      {"left wraps to the last", 1, {0, kLeft, 13}, 6},
      {"right wraps to the first", 6, {0, kRight, 13}, 1},
      {"home", 4, {0, kHome, 13}, 1},
      {"end", 2, {0, kEnd, 13}, 6},
      {"lower-case letter", 1, {'c'}, 4},
      {"upper-case letter", 1, {'C'}, 4},
      {"letter behind the highlight", 5, {'a'}, 1},
      {"unknown letter does nothing", 2, {'X', 'x', 13}, 2},
      {"other characters do nothing", 3, {' ', '/', '-', 8, 13}, 3},
      {"escape from another option", 3, {27}, 6},
      {"F1", 2, {0, 59}, 0},
      {"F5", 2, {0, 63}, 0},
      {"F10", 2, {0, 68}, 0},
      {"other extended keys do not move", 3, {0, kUp, 0, kPgDn, 0, 84, 13}, 3},
      {"scan codes are not upper-cased", 1, {0, 'k', 13}, 1},
      {"initial 0 starts on the last", 0, {13}, 6},
      {"initial below range starts on the last", -4, {13}, 6},
      {"initial above range starts on the first", 7, {13}, 1},
      {"no choice yet", 1, {0, kRight}, -1},
  };
  for (const Case& c : cases) {
    const auto run = SelectFresh(c.initial, c.keys);
    EXPECT_EQ(run->chosen, c.chosen) << c.name;
    EXPECT_EQ(run->backend.KeysLeft(), 0u) << c.name << ": every key is read, and none after the choice";
  }
}

TEST_F(OptionBarTest, DrawsTheBarWithTheHighlightAndItsHelpLine) {
  EXPECT_EQ(Select(2, {}), -1);
  EXPECT_EQ(RowText(shown(), 2),
            " AreaCodes    US/AreaCode  Non-US/A-Cd  CountryCode  DataBase     Quit          ");
  EXPECT_EQ(RowForeground(shown(), 2), Runs({{'F', 14}, {'1', 11}, {'F', 55}}));
  EXPECT_EQ(RowBackground(shown(), 2), Runs({{'1', 14}, {'7', 11}, {'1', 55}}));
  EXPECT_EQ(RowText(shown(), 3), "US Areacodes Sorted Numerically" + std::string(49, ' '));
  EXPECT_EQ(RowForeground(shown(), 3), std::string(80, 'F'));
  EXPECT_EQ(RowBackground(shown(), 3), std::string(80, '1'));
  EXPECT_FALSE(shown().cursorVisible);
}

TEST_F(OptionBarTest, MovingRedrawsTheOldNameAndReplacesTheWholeHelpLine) {
  EXPECT_EQ(Select(5, {0, kRight}), -1);
  EXPECT_EQ(RowText(shown(), 3), "Exit The Program" + std::string(64, ' '));
  EXPECT_EQ(RowForeground(shown(), 2), Runs({{'F', 66}, {'1', 4}, {'F', 10}}));
  EXPECT_EQ(RowBackground(shown(), 2), Runs({{'1', 66}, {'7', 4}, {'1', 10}}));
}

TEST_F(OptionBarTest, HowEachEndLeavesTheBar) {
  const std::string plain = Runs({{'1', 80}});
  const std::string thirdLit = Runs({{'1', 27}, {'7', 11}, {'1', 42}});
  struct Case {
    const char* name;
    int initial;
    std::initializer_list<int> keys;
    std::string back;
    std::string help;
  } cases[] = {
      {"enter removes the highlight", 3, {13}, plain, "Display All Non-US Areacodes in North America"},
      {"escape keeps it where it was", 3, {27}, thirdLit, "Display All Non-US Areacodes in North America"},
      {"a function key removes it", 3, {0, 63}, plain, "Display All Non-US Areacodes in North America"},
      {"a letter shows the match's help, not highlighted", 3, {'d'}, plain,
       "Display Entire DataBase. You May Scan for ANYTHING!"},
  };
  for (const Case& c : cases) {
    const auto run = SelectFresh(c.initial, c.keys);
    ASSERT_NE(run->chosen, -1) << c.name;
    const Screen& after = run->state.console.GetScreen();
    EXPECT_EQ(RowBackground(after, 2), c.back) << c.name;
    EXPECT_EQ(RowText(after, 3), c.help + std::string(80 - c.help.size(), ' ')) << c.name;
    EXPECT_EQ(run->state.console.CurrentAttribute(), 0x1F) << c.name << ": normal colours at the end";
  }
}

TEST_F(OptionBarTest, HotKeysMatchTheStoredFirstCharacter) {
  SetOptions({{"quiet", "lower-case name"}, {"2nd", "digit"}, {"Alpha", "first A"}, {"Another", "second A"}});
  struct Case {
    int key;
    int chosen;
  } cases[] = {{'2', 2}, {'a', 3}, {'A', 3}, {'q', -1}, {'Q', -1}, {'3', -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(SelectFresh(4, {c.key})->chosen, c.chosen) << "key " << static_cast<char>(c.key);
  }
}

TEST_F(OptionBarTest, TwelveCharacterNamesAreSeparatedByTheLeadingBlank) {
  SetOptions({{"ABCDEFGHIJKL", "one"}, {"Next", "two"}, {"MNOPQRSTUVWX", "three"}});
  EXPECT_EQ(Select(3, {}), -1);
  EXPECT_EQ(RowText(shown(), 2, 1, 40), " ABCDEFGHIJKL Next         MNOPQRSTUVWX ");
  EXPECT_EQ(RowBackground(shown(), 2).substr(0, 40), Runs({{'1', 27}, {'7', 12}, {'1', 1}}));
}

TEST_F(OptionBarTest, AFunctionKeyThenInitialZeroStartsOnTheLastOption) {
  EXPECT_EQ(Select(2, {0, 63}), 0);
  EXPECT_EQ(Select(0, {}), -1);
  EXPECT_EQ(RowBackground(shown(), 2), Runs({{'1', 66}, {'7', 4}, {'1', 10}}));
  EXPECT_EQ(RowText(shown(), 3).substr(0, 16), "Exit The Program");
}

TEST_F(OptionBarTest, UsesTheSchemeAndRowItIsGiven) {
  state.scheme.TextFore = 15;
  state.scheme.TextBack = 0;
  state.scheme.HighlightFore = 0;
  state.scheme.HighlightBack = 15;
  state.scheme.MenuRow = 7;
  EXPECT_EQ(Select(1, {}), -1);
  EXPECT_EQ(RowText(shown(), 7, 1, 11), " AreaCodes ");
  EXPECT_EQ(RowForeground(shown(), 7), Runs({{'F', 1}, {'0', 9}, {'F', 70}}));
  EXPECT_EQ(RowBackground(shown(), 7), Runs({{'0', 1}, {'7', 9}, {'0', 70}}));
  EXPECT_EQ(RowText(shown(), 8, 1, 9), "Numerical");
  EXPECT_EQ(RowText(shown(), 2), std::string(80, ' '));
}

}  // namespace
}  // namespace kestrun
