#include "console/row_bits.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <random>
#include <vector>

namespace kestrun {
namespace {

using Flags = std::array<std::uint8_t, kScreenColumns>;

// The bit of column `column` (1-based) as the plain definition has it.
bool Has(const RowBits& bits, int column) {
  const int index = column - 1;
  return index < 64 ? ((bits.low >> index) & 1) != 0 : ((bits.high >> (index - 64)) & 1) != 0;
}

std::vector<Flags> Patterns() {
  std::vector<Flags> patterns;
  Flags flags{};
  patterns.push_back(flags);
  flags.fill(1);
  patterns.push_back(flags);
  // Each column alone, the two words' edges among them.
  for (int column : {1, 2, 8, 9, 63, 64, 65, 66, 79, 80}) {
    flags.fill(0);
    flags[static_cast<std::size_t>(column - 1)] = 1;
    patterns.push_back(flags);
  }
  std::mt19937 random(7);
  for (int count = 0; count < 40; ++count) {
    for (auto& flag : flags) flag = static_cast<std::uint8_t>(random() & 1);
    patterns.push_back(flags);
  }
  return patterns;
}

TEST(RowBitsTest, PacksCountsAndShiftsAsOneFlagPerColumn) {
  for (const Flags& flags : Patterns()) {
    const RowBits bits = PackRow(flags.data());
    const RowBits byWords = PackRowByWords(flags.data());
    EXPECT_EQ(bits.low, byWords.low);
    EXPECT_EQ(bits.high, byWords.high);
    EXPECT_EQ(bits.high >> (kScreenColumns - 64), 0u) << "nothing past column 80";
    int count = 0;
    for (int column = 1; column <= kScreenColumns; ++column) {
      const bool set = flags[static_cast<std::size_t>(column - 1)] != 0;
      count += set;
      ASSERT_EQ(Has(bits, column), set) << "column " << column;
      EXPECT_EQ(Has(bits.Inverted(), column), !set) << "column " << column;
      EXPECT_EQ(Has(bits.FromLeft(), column), column > 1 && flags[static_cast<std::size_t>(column - 2)] != 0)
          << "column " << column;
      EXPECT_EQ(Has(bits.FromRight(), column), column < kScreenColumns && flags[static_cast<std::size_t>(column)] != 0)
          << "column " << column;
    }
    EXPECT_EQ(bits.Count(), count);
    EXPECT_EQ(bits.Inverted().Count(), kScreenColumns - count);
    EXPECT_EQ(bits.Any(), count > 0);
    // Taken lowest first, each set column once.
    RowBits taking = bits;
    int previous = -1, taken = 0;
    while (taking.Any()) {
      const int index = taking.TakeLowest();
      EXPECT_GT(index, previous);
      EXPECT_NE(flags[static_cast<std::size_t>(index)], 0);
      previous = index;
      ++taken;
    }
    EXPECT_EQ(taken, count);
  }
}

// Rows of cells whose codes and attributes sit at the edges the kinds turn on: codes around
// printable ASCII, attributes that differ in either nibble, runs across the steps' edges.
std::vector<std::array<Cell, kScreenColumns>> CellRows() {
  std::vector<std::array<Cell, kScreenColumns>> rows;
  std::array<Cell, kScreenColumns> row{};
  rows.push_back(row);
  constexpr std::uint8_t kCodes[] = {0, 0x1f, 0x20, 0x21, 0x7e, 0x7f, 0x80, 0xaf, 0xb0, 0xb3, 0xdf, 0xe0, 0xff};
  constexpr std::uint8_t kAttributes[] = {0x00, 0x07, 0x17, 0x70, 0x8f, 0xff};
  std::mt19937 random(11);
  for (int count = 0; count < 60; ++count) {
    for (std::size_t index = 0; index < row.size(); ++index) {
      // Mostly like the left neighbour, as screens are, so that runs cross the edges.
      if (index > 0 && random() % 3 != 0) {
        row[index] = row[index - 1];
        if (random() % 2 == 0) row[index].code = kCodes[random() % std::size(kCodes)];
        continue;
      }
      row[index] = Cell{kCodes[random() % std::size(kCodes)], kAttributes[random() % std::size(kAttributes)]};
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(RowBitsTest, KindsOfCellsAndTheLinesAmongThemAreTheSameSixteenAtAStepAsOneAtATime) {
  for (const auto& row : CellRows()) {
    for (bool wide : {true, false}) {
      const CellKinds kinds = KindsOf(row.data(), wide), byFlags = KindsOfByFlags(row.data(), wide);
      EXPECT_EQ(kinds.wide.low, byFlags.wide.low);
      EXPECT_EQ(kinds.wide.high, byFlags.wide.high);
      EXPECT_EQ(kinds.recolour.low, byFlags.recolour.low);
      EXPECT_EQ(kinds.recolour.high, byFlags.recolour.high);
      for (int column = 1; column <= kScreenColumns; ++column) {
        const Cell& cell = row[static_cast<std::size_t>(column - 1)];
        ASSERT_EQ(Has(kinds.wide, column), wide && (cell.code < 0x20 || cell.code > 0x7e)) << "column " << column;
        ASSERT_EQ(Has(kinds.recolour, column),
                  column > 1 && cell.attribute != row[static_cast<std::size_t>(column - 2)].attribute)
            << "column " << column;
      }
    }
    const RowBits lines = LinesOf(row.data()), linesByFlags = LinesOfByFlags(row.data());
    EXPECT_EQ(lines.low, linesByFlags.low);
    EXPECT_EQ(lines.high, linesByFlags.high);
    for (int column = 1; column <= kScreenColumns; ++column) {
      const std::uint8_t code = row[static_cast<std::size_t>(column - 1)].code;
      ASSERT_EQ(Has(lines, column), code >= 0xb0 && code <= 0xdf) << "column " << column;
    }
  }
}

TEST(RowBitsTest, ChangedCellsAreTheSameSixteenAtAStepAsOneAtATime) {
  // What a terminal holds against what is wanted: mostly the same cells, else blanks on the same
  // or another background, or a glyph in one colour nibble off; erased or written at random.
  const auto rows = CellRows();
  std::mt19937 random(13);
  for (std::size_t at = 0; at < rows.size(); ++at) {
    const auto& want = rows[at];
    auto hold = rows[(at + 1) % rows.size()];
    for (std::size_t index = 0; index < hold.size(); ++index) {
      const Cell cell = want[index];
      switch (random() % 6) {
        case 0: case 1: hold[index] = cell; break;
        case 2: hold[index] = Cell{static_cast<std::uint8_t>(cell.code ^ 0x20), cell.attribute}; break;
        case 3: hold[index] = Cell{cell.code, static_cast<std::uint8_t>(cell.attribute ^ (random() % 2 == 0 ? 0x10 : 0x0f))}; break;
        case 4: hold[index] = Cell{static_cast<std::uint8_t>(random() % 2 == 0 ? 0 : ' '), static_cast<std::uint8_t>(cell.attribute ^ 0x8f)}; break;
        default: break;  // the other row's cell
      }
    }
    Flags erased;
    for (auto& flag : erased) flag = static_cast<std::uint8_t>(random() % 2);
    Flags changed{}, byFlags{};
    const RowBits bits = ChangedCells(want.data(), hold.data(), erased.data(), changed.data());
    const RowBits bitsByFlags = ChangedCellsByFlags(want.data(), hold.data(), erased.data(), byFlags.data());
    EXPECT_EQ(bits.low, bitsByFlags.low);
    EXPECT_EQ(bits.high, bitsByFlags.high);
    for (int column = 1; column <= kScreenColumns; ++column) {
      const auto index = static_cast<std::size_t>(column - 1);
      const Cell& w = want[index];
      const Cell& h = hold[index];
      const bool blanks = (w.code == 0 || w.code == ' ') && (h.code == 0 || h.code == ' ');
      const bool looks = w == h || (erased[index] != 0 && blanks && ((w.attribute ^ h.attribute) & 0x70) == 0);
      ASSERT_EQ(changed[index], looks ? 0 : 1) << "column " << column;
      ASSERT_EQ(byFlags[index], changed[index]) << "column " << column;
      ASSERT_EQ(Has(bits, column), !looks) << "column " << column;
    }
  }
}

TEST(RowBitsTest, CellsWhereAWordMatchesAreTheSameSixteenAtAStepAsOneAtATime) {
  // The blanks, and the blanks on one background, as weighing asks for them.
  constexpr std::array<std::uint16_t, 2> kWhere[] = {{0x00df, 0x0000}, {0x70df, 0x1000}, {0x70df, 0x7000}, {0xffff, 0x0720}};
  for (const auto& row : CellRows()) {
    for (const auto& [mask, value] : kWhere) {
      const RowBits bits = CellsWhere(row.data(), mask, value), byFlags = CellsWhereByFlags(row.data(), mask, value);
      EXPECT_EQ(bits.low, byFlags.low);
      EXPECT_EQ(bits.high, byFlags.high);
      for (int column = 1; column <= kScreenColumns; ++column) {
        const Cell& cell = row[static_cast<std::size_t>(column - 1)];
        ASSERT_EQ(Has(bits, column), ((cell.code | cell.attribute << 8) & mask) == value) << "column " << column;
      }
    }
  }
}

TEST(RowBitsTest, BlanksAndThosePerBackgroundAreTheSameEightAtAStepAsOneAtATime) {
  // Besides the rows as they come (blanks on up to three backgrounds), the same rows with every
  // background one, or one of two, or no blank at all: each way the counts are found.
  std::vector<std::array<Cell, kScreenColumns>> rows;
  for (const auto& row : CellRows()) {
    rows.push_back(row);
    auto oneBack = row, twoBacks = row, noBlank = row;
    for (std::size_t index = 0; index < row.size(); ++index) {
      oneBack[index].attribute = static_cast<std::uint8_t>((row[index].attribute & 0x8f) | 0x30);
      twoBacks[index].attribute = static_cast<std::uint8_t>((row[index].attribute & 0x8f) | ((row[index].attribute & 0x10) != 0 ? 0x60 : 0x20));
      if ((noBlank[index].code & 0xdf) == 0) noBlank[index].code = 0x21;
    }
    rows.insert(rows.end(), {oneBack, twoBacks, noBlank});
  }
  // Blanks on three backgrounds with glyphs on those between, below and above them.
  std::array<Cell, kScreenColumns> between{};
  for (std::size_t index = 0; index < between.size(); ++index) {
    const auto back = static_cast<std::uint8_t>(index % 8);
    const bool blank = back == 1 || back == 4 || back == 6;
    between[index] = Cell{static_cast<std::uint8_t>(blank ? (index % 3 == 0 ? 0 : ' ') : 'A' + index % 26), static_cast<std::uint8_t>(back << 4 | 7)};
  }
  rows.push_back(between);
  for (const auto& row : rows) {
    std::array<int, 8> on{};
    int count = 0;
    for (const Cell& cell : row) {
      const bool blank = cell.code == ' ' || cell.code == 0;
      count += blank;
      on[static_cast<std::size_t>((cell.attribute >> 4) & 7)] += blank;
    }
    const BackgroundBlanks blanks = BackgroundBlanksOf(row.data()), byCells = BackgroundBlanksByCells(row.data());
    EXPECT_EQ(blanks.count, count);
    EXPECT_EQ(byCells.count, count);
    EXPECT_EQ(BlankCount(row.data()), count);
    EXPECT_EQ(BlankCountByCells(row.data()), count);
    for (std::size_t back = 0; back < on.size(); ++back) {
      EXPECT_EQ(blanks.on[back], on[back]) << "background " << back;
      EXPECT_EQ(byCells.on[back], on[back]) << "background " << back;
    }
    // Any two backgrounds, the same one twice among them.
    for (int first = 0; first < 8; ++first) {
      for (int second = 0; second < 8; ++second) {
        const BlanksOnTwo two = BlanksOnTwoOf(row.data(), first, second), twoByCells = BlanksOnTwoByCells(row.data(), first, second);
        EXPECT_EQ(two.first, on[static_cast<std::size_t>(first)]) << first << " and " << second;
        EXPECT_EQ(two.second, on[static_cast<std::size_t>(second)]) << first << " and " << second;
        EXPECT_EQ(twoByCells.first, two.first) << first << " and " << second;
        EXPECT_EQ(twoByCells.second, two.second) << first << " and " << second;
      }
    }
  }
}

}  // namespace
}  // namespace kestrun
