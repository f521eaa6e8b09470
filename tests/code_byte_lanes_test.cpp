#include "console/code_byte_lanes.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace kestrun {
namespace {

// Rows like a listing's text: mostly letters in one colour, single and double blanks, code 0,
// glyphs outside ASCII, a cell like the one before it (a repeat's start), other colours; and
// change marks mostly set, with column 81's set as a change mask has it.
struct Row {
  std::array<Cell, kScreenColumns> cells{};
  std::array<bool, kScreenColumns + 2> marks{};
};

std::vector<Row> Rows() {
  constexpr std::uint8_t kCodes[] = {'a', 'n', 'o', 'T', 'X', '2', '~', '!', ' ', ' ', 'a', 'e', 0, 0x1f, 0x7f, 0x80, 0xb3};
  constexpr std::uint8_t kAttributes[] = {0x1f, 0x1f, 0x1f, 0x1f, 0x1f, 0x1f, 0x1f, 0x1e, 0x9f, 0x00};
  std::mt19937 random(31);
  std::vector<Row> rows;
  for (int count = 0; count < 400; ++count) {
    Row row;
    for (std::size_t index = 0; index < row.cells.size(); ++index) {
      if (index > 0 && random() % 10 == 0) {
        row.cells[index] = row.cells[index - 1];
        continue;
      }
      row.cells[index] = Cell{kCodes[random() % std::size(kCodes)], kAttributes[random() % std::size(kAttributes)]};
    }
    for (std::size_t column = 1; column <= kScreenColumns; ++column) row.marks[column] = random() % 12 != 0;
    row.marks[kScreenColumns + 1] = true;
    rows.push_back(row);
  }
  return rows;
}

TEST(CodeByteLanesTest, CodeBytesAreTheSameEightAtAStepAsOneAtATime) {
  int taken = 0, full = 0;
  for (const Row& row : Rows()) {
    for (int column = 1; column + 8 <= kScreenColumns; ++column) {
      for (unsigned attribute : {0x1f00u, 0x1e00u, 0x0000u}) {
        char fast[8] = {}, plain[8] = {};
        const int count = CodeBytes(row.cells.data(), row.marks.data(), column, attribute, fast);
        ASSERT_EQ(count, CodeBytesByCells(row.cells.data(), row.marks.data(), column, attribute, plain))
            << "column " << column << ", attribute " << attribute;
        ASSERT_EQ(std::string(fast, static_cast<std::size_t>(count)), std::string(plain, static_cast<std::size_t>(count)));
        for (int index = 0; index < count; ++index)
          ASSERT_EQ(fast[index], static_cast<char>(row.cells[static_cast<std::size_t>(column - 1 + index)].code));
        taken += count > 0;
        full += count == 8;
      }
    }
  }
  // The rows reach both ends: runs that stop early and runs of all eight.
  EXPECT_GT(taken, 1000);
  EXPECT_GT(full, 0);
}

TEST(CodeByteLanesTest, OtherGlyphsAreTheSameEightAtAStepAsOneAtATime) {
  int taken = 0, full = 0, rowCount = 0;
  for (Row row : Rows()) {
    // Lines of box glyphs among the text, at every lane: a line of them in every other row.
    const auto from = static_cast<std::size_t>(rowCount++ % 16);
    if (rowCount % 2 == 0)
      for (std::size_t index = from; index < from + 30; ++index) row.cells[index].code = index % 7 == 0 ? 0xb3 : 0xcd;
    for (int column = 1; column + 7 <= kScreenColumns; ++column) {
      for (unsigned attribute : {0x1f00u, 0x0000u}) {
        const int count = OtherGlyphs(row.cells.data(), row.marks.data(), column, attribute);
        ASSERT_EQ(count, OtherGlyphsByCells(row.cells.data(), row.marks.data(), column, attribute)) << "column " << column;
        taken += count > 0;
        full += count == 8;
      }
    }
  }
  EXPECT_GT(taken, 500);
  EXPECT_GT(full, 0);
}

TEST(CodeByteLanesTest, PlainInColoursAndTheirCodesAreTheSameEightAtOnceAsOneAtATime) {
  int plainCount = 0;
  for (const Row& row : Rows()) {
    for (int column = 1; column + 7 <= kScreenColumns; ++column) {
      char fast[8], byCells[8];
      PutCodes(row.cells.data() + column - 1, fast);
      PutCodesByCells(row.cells.data() + column - 1, byCells);
      for (int index = 0; index < 8; ++index) {
        ASSERT_EQ(fast[index], byCells[index]) << "column " << column + index;
        ASSERT_EQ(fast[index], static_cast<char>(row.cells[static_cast<std::size_t>(column - 1 + index)].code));
      }
      for (int count = 1; count <= 8; ++count) {
        for (unsigned attribute : {0x1f00u, 0x0000u}) {
          const Cell* cells = row.cells.data() + column - 1;
          const bool plain = PlainInColoursByCells(cells, count, attribute);
          ASSERT_EQ(PlainInColours(cells, count, attribute), plain) << "column " << column << ", count " << count;
          plainCount += plain;
        }
      }
    }
  }
  EXPECT_GT(plainCount, 1000);
}

// The definition by hand on one row: "ab" then a blank between words, "aa" where a repeat may
// start, a blank before a blank, a cell in another colour, one left unchanged.
TEST(CodeByteLanesTest, ACellStopsTheRunWhereAGlyphRunWeighsItOtherwise) {
  struct Case {
    const char* text;      // from column 1, in 0x1f
    int column;
    int count;
  };
  const Case kCases[] = {
      {"ab cd efgh", 1, 8},    // single blanks go with the words
      {"abcaad", 1, 3},        // the first 'a' of "aa" may start a repeat
      {"ab  cd", 1, 2},        // a blank before a blank is weighed as a blank run
      {"a b", 2, 2},           // a blank first
      {"ab~!xyz.", 1, 8},
  };
  for (const Case& each : kCases) {
    Row row;
    for (auto& cell : row.cells) cell = Cell{'#', 0x1f};
    for (int index = 0; each.text[index] != 0; ++index) row.cells[static_cast<std::size_t>(index)] = Cell{static_cast<std::uint8_t>(each.text[index]), 0x1f};
    row.marks.fill(true);
    char bytes[8];
    EXPECT_EQ(CodeBytes(row.cells.data(), row.marks.data(), each.column, 0x1f00, bytes), each.count) << each.text;
    EXPECT_EQ(CodeBytesByCells(row.cells.data(), row.marks.data(), each.column, 0x1f00, bytes), each.count) << each.text;
  }
  Row row;
  for (auto& cell : row.cells) cell = Cell{'x', 0x1f};
  for (std::size_t index = 0; index < 16; index += 2) row.cells[index].code = 'y';
  row.marks.fill(true);
  row.cells[4].attribute = 0x1e;  // column 5 in another colour
  row.marks[8] = false;           // column 8 unchanged
  char bytes[8];
  EXPECT_EQ(CodeBytes(row.cells.data(), row.marks.data(), 1, 0x1f00, bytes), 4);
  EXPECT_EQ(CodeBytes(row.cells.data(), row.marks.data(), 6, 0x1f00, bytes), 2);
}

}  // namespace
}  // namespace kestrun
