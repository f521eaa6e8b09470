#include "console/row_bits.h"

#include <gtest/gtest.h>

#include <array>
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

}  // namespace
}  // namespace kestrun
