// The State index against its definition, over lines of every shape and State characters of
// every code.
#include "data/state_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kestrun {
namespace {

// Lines with Codes of 0 to 3 characters, Kinds of 0 or 1 and States of 0 to 2, whose State
// characters are letters of either case, the codes next to them on both sides, the case bit's
// partners past 0x7F, and any code at all.
std::vector<AreaRecord> RandomTable(unsigned seed, std::size_t count) {
  std::mt19937 random(seed);
  const auto below = [&random](unsigned bound) { return static_cast<unsigned>(random() % bound); };
  const std::string near = "AZazMm@[`{\xC1\xDA\xE1\xFA\x81\x00" "09";
  const auto stateChar = [&] {
    const unsigned pick = below(4);
    if (pick == 0) return static_cast<char>(below(256));
    if (pick == 1) return near[below(static_cast<unsigned>(near.size()))];
    return static_cast<char>((below(2) == 0 ? 'A' : 'a') + below(26));
  };
  std::vector<AreaRecord> table(count);
  for (AreaRecord& line : table) {
    const bool usual = below(3) != 0;
    line.Code.Assign(std::string("512").substr(0, usual ? 3 : below(4)));
    line.Kind.Assign(std::string("1").substr(0, usual ? 1 : below(2)));
    std::string state;
    for (unsigned i = 0, length = usual ? 2 : below(3); i < length; ++i) state += stateChar();
    line.State.Assign(state);
    line.Description.Assign("Somewhere");
  }
  return table;
}

// The lines a search for `first` and `second` may match, from the definition: the usual lines
// whose State is the pair in either case, and every line that is not usual.
std::vector<int> Expected(const std::vector<AreaRecord>& table, char first, char second) {
  const auto is = [](char ch, char letter) { return (static_cast<unsigned char>(ch) & 0xDF) == letter; };
  std::vector<int> lines;
  for (std::size_t index = 0; index < table.size(); ++index) {
    const AreaRecord& line = table[index];
    const bool usual = line.Code.Length() == 3 && line.Kind.Length() == 1 && line.State.Length() == 2;
    if (!usual || (is(line.State[0], first) && is(line.State[1], second))) lines.push_back(static_cast<int>(index));
  }
  return lines;
}

TEST(StateIndexTest, ListsEveryPairsLinesAndTheLinesThatAreNotUsual) {
  for (unsigned seed : {1u, 2u, 3u}) {
    const std::vector<AreaRecord> table = RandomTable(seed, seed == 3 ? kMaxRecords : 300);
    StateIndex index;
    EXPECT_FALSE(index.Covers(static_cast<int>(table.size())));
    index.Build(table);
    ASSERT_TRUE(index.Covers(static_cast<int>(table.size())));
    EXPECT_FALSE(index.Covers(static_cast<int>(table.size()) - 1));
    for (char first = 'A'; first <= 'Z'; ++first) {
      for (char second = 'A'; second <= 'Z'; ++second) {
        StateIndex::Candidates candidates = index.For(first, second);
        std::vector<int> lines;
        for (int line = candidates.Next(0); line < static_cast<int>(table.size()); line = candidates.Next(line + 1))
          lines.push_back(line);
        ASSERT_EQ(lines, Expected(table, first, second)) << "seed " << seed << ", " << first << second;
      }
    }
  }
}

}  // namespace
}  // namespace kestrun
