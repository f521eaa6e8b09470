#include "console/cell_runs.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <random>

namespace kestrun {
namespace {

// Rows of blank runs in a few colours with glyphs between, so that runs end at every lane of a
// step and at the row's end; every start column, and the masks the blank runs use.
TEST(CellRunsTest, RunEndsAreTheSameEightCellsAtAStepAsFourAndAsOne) {
  constexpr std::uint8_t kCodes[] = {' ', ' ', ' ', 0, 'a', 0xb3};
  constexpr std::uint8_t kAttributes[] = {0x1f, 0x1f, 0x17, 0x4f, 0x9f};
  constexpr std::array<unsigned, 2> kWhere[] = {{0xffdf, 0x1f00}, {0x70df, 0x1000}, {0x70df, 0x4000}, {0xffff, 0x1f20}};
  std::mt19937 random(5);
  int longRuns = 0;
  for (int count = 0; count < 300; ++count) {
    std::array<Cell, kScreenColumns> row{};
    for (std::size_t index = 0; index < row.size(); ++index) {
      if (index > 0 && random() % 8 != 0) {
        row[index] = row[index - 1];
        continue;
      }
      row[index] = Cell{kCodes[random() % std::size(kCodes)], kAttributes[random() % std::size(kAttributes)]};
    }
    for (const auto& [mask, value] : kWhere) {
      for (int end = 0; end <= kScreenColumns; ++end) {
        int plain = end;
        while (plain < kScreenColumns && ((row[static_cast<std::size_t>(plain)].code | row[static_cast<std::size_t>(plain)].attribute << 8) & mask) == value) ++plain;
        ASSERT_EQ(CellRunEnd(row.data(), end, mask, value), plain) << "from " << end;
        ASSERT_EQ(CellRunEndByWords(row.data(), end, mask, value), plain) << "from " << end;
        longRuns += plain - end >= 9;
      }
    }
  }
  EXPECT_GT(longRuns, 100);  // runs that take more than one step of eight
}

}  // namespace
}  // namespace kestrun
