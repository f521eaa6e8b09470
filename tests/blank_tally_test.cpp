// The attribute of most blanks, as a first frame's clear takes it: runs counted eight and sixteen
// cells at a step give what counting cell by cell gives, ties and frames without a blank included.
#include "console/blank_tally.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace kestrun {
namespace {

Screen Filled(Cell cell) {
  Screen screen;
  screen.cells.fill(cell);
  return screen;
}

TEST(BlankTallyTest, TheMostBlanksWinTheLowestAttributeOfATieAndNoBlankGivesZero) {
  struct Case {
    const char* what;
    Screen screen;
    std::uint8_t most;
  };
  std::vector<Case> cases;
  cases.push_back({"all blank", Filled(Cell{' ', 0x1f}), 0x1f});
  cases.push_back({"code 0 is a blank too", Filled(Cell{0, 0x4e}), 0x4e});
  cases.push_back({"no blank at all", Filled(Cell{'x', 0x1f}), 0x00});
  cases.push_back({"0xa0 and 0x80 are not blanks", Filled(Cell{0xa0, 0x1f}), 0x00});
  Screen halves = Filled(Cell{' ', 0x70});
  for (int index = 0; index < 1000; ++index) halves.cells[static_cast<std::size_t>(index)] = Cell{' ', 0x71};
  cases.push_back({"a tie goes to the lower", halves, 0x70});
  halves.cells[1999].code = 0x80;
  cases.push_back({"one blank fewer loses", halves, 0x71});
  Screen lone = Filled(Cell{'-', 0x07});
  lone.cells[37] = Cell{' ', 0xff};  // one blank, alone in a group of eight
  cases.push_back({"a lone blank in another attribute", lone, 0xff});
  for (const Case& test : cases) {
    EXPECT_EQ(MostBlanksAttributeOfCells(test.screen.cells.data(), 2000), test.most) << test.what;
    EXPECT_EQ(MostBlanksAttributeCellByCell(test.screen.cells.data(), 2000), test.most) << test.what;
  }
}

TEST(BlankTallyTest, RunsCountedEightAndSixteenAtAStepGiveWhatCellByCellGives) {
  // Runs of every length in a few attributes (and now and then any), blanks, code 0 and near
  // blanks among glyphs, over 24 and 25 rows and shorter counts of whole groups of eight.
  std::mt19937 random(2512);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const std::uint8_t attributes[] = {0x1f, 0x1e, 0x71, 0x07, 0x4f, 0x00, 0xff};
  const std::uint8_t codes[] = {' ', ' ', ' ', 0, 'a', 0x80, 0xa0, 0xdf, 0xcd, 0x20 | 0x40};
  for (int screenNumber = 0; screenNumber < 400; ++screenNumber) {
    Screen screen;
    const int longest = pick(0, 3) == 0 ? 3 : 200;
    for (std::size_t at = 0; at < screen.cells.size();) {
      const auto attribute = pick(0, 9) == 0 ? static_cast<std::uint8_t>(pick(0, 255)) : attributes[pick(0, 6)];
      const int blankShare = pick(0, 10);
      for (int run = pick(1, longest); run > 0 && at < screen.cells.size(); --run, ++at)
        screen.cells[at] = Cell{pick(0, 9) < blankShare ? codes[pick(0, 3)] : codes[pick(4, 9)], attribute};
    }
    for (const int count : {2000, 1920, 8, 16, 24, 8 * pick(0, 250)}) {
      ASSERT_EQ(MostBlanksAttributeOfCells(screen.cells.data(), count), MostBlanksAttributeCellByCell(screen.cells.data(), count))
          << "screen " << screenNumber << ", " << count << " cells";
    }
  }
}

}  // namespace
}  // namespace kestrun
