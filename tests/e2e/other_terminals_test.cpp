// The keys as other terminals send them, raw, with TERM set for the program to match; and the
// same session drawn for other terminals' entries, which must show the very same cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/tmux_session.h"

namespace kestrun::e2e {
namespace {

constexpr const char* kFirstHelp = "Numerical List of All Assigned Areacodes";
constexpr const char* kQuitHelp = "Exit The Program";
constexpr const char* kSearchPrompt = "Input: AREACODE (NNN)";

struct Step {
  std::string bytes;
  const char* expected;  // text that must then show on `row`
  int row;
};

struct Terminal {
  const char* name;
  const char* term;
  std::vector<Step> steps;
};

class OtherTerminalTest : public E2eTest, public ::testing::WithParamInterface<Terminal> {};

TEST_P(OtherTerminalTest, RawKeySequencesActAsTheirKeys) {
  const Terminal& terminal = GetParam();
  TmuxSession session(ProgramCommand({ShippedDataPath()}, {std::string("TERM=") + terminal.term}));
  ASSERT_TRUE(session.WaitFor(kMenuCaption));
  ASSERT_TRUE(session.WaitFor(kFirstHelp, 5s, 3));
  for (const Step& step : terminal.steps) {
    std::string shown;
    for (unsigned char byte : step.bytes) shown += byte == 0x1b ? std::string("ESC") : std::string(1, static_cast<char>(byte));
    session.SendBytes(step.bytes);
    ASSERT_TRUE(session.WaitFor(step.expected, 5s, step.row))
        << "after " << shown << " row " << step.row << " is: " << session.Row(step.row);
  }
}

// In the menu a function key shows the menu again with Quit highlighted, and Home goes back to
// the first option; in a listing F1 opens the search box.
INSTANTIATE_TEST_SUITE_P(
    Families, OtherTerminalTest,
    ::testing::Values(
        Terminal{"LinuxConsole",
                 "linux",
                 {{"\x1b[[A", kQuitHelp, 3},  {"\x1b[1~", kFirstHelp, 3}, {"\x1b[[B", kQuitHelp, 3},
                  {"\x1b[1~", kFirstHelp, 3}, {"\x1b[[C", kQuitHelp, 3},  {"\x1b[1~", kFirstHelp, 3},
                  {"\x1b[[D", kQuitHelp, 3},  {"\x1b[1~", kFirstHelp, 3}, {"\x1b[[E", kQuitHelp, 3},
                  {"\x1b[1~", kFirstHelp, 3}, {"\x1b[4~", kQuitHelp, 3},  {"\x1b[1~", kFirstHelp, 3},
                  {"\r", "AREA  LOC", 5},     {"\x1b[[A", kSearchPrompt, 12}}},
        Terminal{"Rxvt",
                 "rxvt-unicode-256color",
                 {{"\x1b[8~", kQuitHelp, 3},
                  {"\x1b[7~", kFirstHelp, 3},
                  {"\r", "AREA  LOC", 5},
                  {"\x1b[11~", kSearchPrompt, 12}}},
        Terminal{"XtermApplicationArrows",
                 "xterm",
                 {{"\x1bOC", "US Areacodes Sorted Numerically", 3},
                  {"\x1bOD", kFirstHelp, 3},
                  {"\r", "\u2192 201   NJ", 7},
                  {"\x1bOB", "  202   DC", 7},
                  {"\x1bOA", "\u2192 201   NJ", 7},
                  {"\x1bOC", "  217   IL", 7},  // Right is PgDn
                  {"\x1bOD", "\u2192 201   NJ", 7}}}),
    [](const auto& test) { return std::string(test.param.name); });

// A pane's cells, row by row: "glyph:background", with "/foreground" where a glyph shows it (an
// erased blank takes the terminal's own), and "?" for a cell tmux does not report: one only
// erased, past the last one written on its row.
using PaneCells = std::vector<std::vector<std::string>>;

// Each step of one session under `term`, with the compiled entries of tests/terminfo/.
std::vector<PaneCells> SessionScreens(const std::string& term) {
  const std::string terminfo = std::string(KESTRUN_SOURCE_DIR) + "/tests/terminfo";
  TmuxSession session(ProgramCommand({ShippedDataPath()}, {"TERM=" + term, "TERMINFO=" + terminfo}));
  std::vector<PaneCells> screens;
  auto capture = [&]() {
    session.WaitForQuiet();
    PaneCells pane;
    for (const auto& row : session.Cells()) {
      std::vector<std::string> cells(80, "?");
      for (std::size_t column = 0; column < row.size() && column < 80; ++column) {
        const StyledCell& cell = row[column];
        std::string& text = cells[column];
        text.assign(cell.glyph).append(":").append(std::to_string(cell.back));
        if (cell.glyph != " ") text.append("/").append(std::to_string(cell.fore));
      }
      pane.push_back(cells);
    }
    screens.push_back(pane);
  };
  if (!session.WaitFor(kFirstHelp, 5s, 3)) return {};
  capture();
  for (const char* key : {"Enter", "PgDn", "Down", "Down", "Up", "PgUp", "Escape", "Right", "Right", "Enter", "End",
                          "Escape", "Escape"}) {
    session.SendKeys({key});
    capture();
  }
  session.SendKeys({"y"});
  if (session.WaitForExit() != 0) return {};
  capture();
  return screens;
}

std::string RowText(const std::vector<std::string>& cells) {
  std::string text;
  for (const std::string& cell : cells) text += cell + " ";
  return text;
}

class EntryTest : public E2eTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EntryTest, ShowsTheSameCellsAsWithoutAnEntry) {
  static const std::vector<PaneCells> plain = SessionScreens("kestrun-no-such-terminal");
  ASSERT_GT(plain.size(), 1u);
  const std::vector<PaneCells> drawn = SessionScreens(GetParam());
  ASSERT_EQ(drawn.size(), plain.size());
  for (std::size_t step = 0; step < plain.size(); ++step) {
    ASSERT_EQ(drawn[step].size(), plain[step].size()) << "step " << step;
    for (std::size_t row = 0; row < plain[step].size(); ++row) {
      bool same = true;
      for (std::size_t column = 0; column < 80; ++column) {
        const std::string& a = plain[step][row][column];
        const std::string& b = drawn[step][row][column];
        // A cell tmux does not report is a blank: the other side must be one too.
        const bool unreported = (a == "?" && (b == "?" || b.starts_with(" :"))) || (b == "?" && a.starts_with(" :"));
        same = same && (a == b || unreported);
      }
      EXPECT_TRUE(same) << "step " << step << ", row " << row + 1 << "\nwithout an entry: " << RowText(plain[step][row])
                        << "\nwith " << GetParam() << ": " << RowText(drawn[step][row]);
    }
  }
}

// The compiled entries come from tests/terminfo/ (through TERMINFO), so the machine needs none.
INSTANTIATE_TEST_SUITE_P(Entries, EntryTest,
                         ::testing::Values("xterm-256color", "screen-256color", "tmux-256color", "linux", "vt220",
                                           "xterm-nobce"),
                         [](const auto& test) {
                           std::string name = test.param;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace kestrun::e2e
