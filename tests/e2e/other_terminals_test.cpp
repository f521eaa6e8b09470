// The keys as other terminals send them, raw, with TERM set for the program to match.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kestrun::e2e
