// What the dialect puts and the lengths it tells, for every entry, against the interpreter: a move
// is the shortest of the strings that may make it and as long as MoveLength says; erases and
// repeats are the interpreter's bytes and lengths. The entries' strings are prepared; an entry
// whose strings carry padding has none prepared, so the lengths found when first asked for are
// checked too.
#include "console/terminal_dialect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/capability_format.h"
#include "tests/terminfo_entries.h"

namespace kestrun {
namespace {

// The interpreter's bytes, empty where the entry has no such string or it cannot be used.
std::string Expanded(const TerminalCapabilities& capabilities, TermString which, std::initializer_list<int> parameters) {
  if (!capabilities.Has(which)) return "";
  ByteBuffer<64> out;
  // A string that fails to format and one longer than kMaxSequenceBytes both come back empty, so
  // callers need a single test for "cannot be used". The same limit decides what the tests expect
  // the dialect to offer.
  if (!FormatCapability(capabilities.Get(which), std::span(parameters.begin(), parameters.size()), out) ||
      out.Length() > TerminalDialect::kMaxSequenceBytes)
    return "";
  return std::string(out.View());
}

// Appends the text behind the strings already stored and points the entry's offset and length at
// it. Bytes of an earlier value of the same string stay in place, merely unreferenced. The text
// array must have room for the addition.
void Add(TerminalCapabilities& capabilities, TermString which, std::string_view text) {
  const auto index = static_cast<std::size_t>(which);
  std::size_t end = 0;
  // The free space starts at the farthest end of any string, whatever order they were added in. In
  // the padded entry below, the 20 characters of CursorAddress lie at offset 0, so ColumnAddress
  // starts at 20.
  for (std::size_t other = 0; other < TerminalCapabilities::kStrings; ++other)
    end = std::max<std::size_t>(end, capabilities.offset[other] + capabilities.length[other]);
  std::copy(text.begin(), text.end(), capabilities.text.begin() + static_cast<std::ptrdiff_t>(end));
  capabilities.offset[index] = static_cast<std::uint16_t>(end);
  capabilities.length[index] = static_cast<std::uint16_t>(text.size());
}

std::vector<testing::NamedEntry> Entries() {
  std::vector<testing::NamedEntry> entries = testing::TerminfoEntries();
  // xterm's strings with padding, which the interpreter drops: none of them is prepared.
  testing::NamedEntry padded{"padded", {}};
  // %i makes both parameters one-based and the padding $<2> is dropped, so parameters 0 and 0
  // expand to "\x1b[1;1H".
  Add(padded.capabilities, TermString::CursorAddress, "\x1b[%i%p1%d;%p2%dH$<2>");
  Add(padded.capabilities, TermString::ColumnAddress, "\x1b[%i%p1%dG$<1>");
  Add(padded.capabilities, TermString::ParmRightCursor, "\x1b[%p1%dC$<1>");
  Add(padded.capabilities, TermString::CursorRight, "\x1b[C");
  Add(padded.capabilities, TermString::EraseChars, "\x1b[%p1%dX$<1>");
  // The glyph itself is printed once and the count after it is one less: 'x' five times is
  // "x\x1b[4b".
  Add(padded.capabilities, TermString::RepeatChar, "%p1%c\x1b[%p2%{1}%-%db$<1>");
  entries.push_back(padded);
  return entries;
}

// Tries the moves to each column of the chosen rows from each column of the same row and of a
// neighbouring one. The expected strings come from the interpreter alone, so a wrong prepared
// string or length shows up as a mismatch.
TEST(TerminalDialectTest, EveryMoveIsTheShortestOfItsWaysAndAsLongAsItsLength) {
  // Rows on both sides of the step from one digit to two, where the length of a decimal row number
  // changes.
  constexpr int kRows[] = {1, 2, 9, 10, 11, 24, 25};
  for (const testing::NamedEntry& entry : Entries()) {
    const TerminalCapabilities& caps = entry.capabilities;
    TerminalDialect dialect;
    dialect.Set(caps);
    ASSERT_TRUE(dialect.cursorAddress) << entry.name;
    // Expanded once per entry, since the loops below need the same strings for many starting
    // points. Index 0 stays unused: both arrays are indexed by a one-based column or a distance.
    std::array<std::string, kScreenColumns + 1> columnMoves, rightMoves;
    for (int number = 1; number <= kScreenColumns; ++number) {
      // Addresses are passed zero-based, so the string for column 10 is expanded with 9; the
      // distance of a move to the right is passed as it is.
      columnMoves[static_cast<std::size_t>(number)] = Expanded(caps, TermString::ColumnAddress, {number - 1});
      rightMoves[static_cast<std::size_t>(number)] = Expanded(caps, TermString::ParmRightCursor, {number});
    }
    const std::string rightOne = Expanded(caps, TermString::CursorRight, {});
    for (int row : kRows)
      for (int column = 1; column <= kScreenColumns; ++column) {
        const std::string cup = Expanded(caps, TermString::CursorAddress, {row - 1, column - 1});
        ASSERT_FALSE(cup.empty()) << entry.name;
        // One start on the target's row and one on another row; row 1 has none above it, so it
        // takes row 2.
        for (int fromRow : {row, row == 1 ? 2 : row - 1})
          for (int fromColumn = 0; fromColumn <= kScreenColumns; ++fromColumn) {
            std::vector<std::string> ways = {cup};
            // Another row leaves only the full address. On the same row the column address is
            // allowed too, and relative moves only to the right of a known column: from 5 to 6
            // both the counted move by 1 and the single step qualify, from 6 to 5 neither does.
            if (fromRow == row) {
              ways.push_back(columnMoves[static_cast<std::size_t>(column)]);
              if (fromColumn != 0 && column > fromColumn) {
                ways.push_back(rightMoves[static_cast<std::size_t>(column - fromColumn)]);
                if (column - fromColumn == 1) ways.push_back(rightOne);
              }
            }
            ByteBuffer<64> out;
            dialect.PutMove(fromColumn, fromRow, column, row, out);
            const std::string move(out.View());
            const std::string where = entry.name + " from " + std::to_string(fromColumn) + "," +
                                      std::to_string(fromRow) + " to " + std::to_string(column) + "," + std::to_string(row);
            ASSERT_EQ(dialect.MoveLength(fromColumn, fromRow, column, row), static_cast<int>(move.size())) << where;
            ASSERT_NE(std::find(ways.begin(), ways.end(), move), ways.end()) << where << ": " << move;
            // Only the length is fixed, not which string wins: two ways of equal length both pass.
            // Empty ways are strings the entry cannot offer and do not count as shorter.
            for (const std::string& way : ways)
              ASSERT_TRUE(way.empty() || way.size() >= move.size()) << where << ": " << way << " is shorter";
          }
      }
  }
}

TEST(TerminalDialectTest, ErasesAndRepeatsAreTheInterpretersBytesAndLengths) {
  for (const testing::NamedEntry& entry : Entries()) {
    const TerminalCapabilities& caps = entry.capabilities;
    TerminalDialect dialect;
    dialect.Set(caps);
    // The flags are checked against the expansion for a full row, the largest count used here,
    // while the loop below compares each count's length separately.
    EXPECT_EQ(dialect.eraseChars, !Expanded(caps, TermString::EraseChars, {kScreenColumns}).empty()) << entry.name;
    EXPECT_EQ(dialect.repeat, !Expanded(caps, TermString::RepeatChar, {'x', kScreenColumns}).empty()) << entry.name;
    for (int count = 1; count <= kScreenColumns; ++count) {
      const std::string where = entry.name + " " + std::to_string(count);
      const std::string erase = Expanded(caps, TermString::EraseChars, {count});
      // RepeatLength is told no glyph, so the length found with 'x' has to hold for the other
      // one-byte glyphs as well.
      const std::string repeat = Expanded(caps, TermString::RepeatChar, {'x', count});
      // A string that cannot be used is longer than any run.
      if (erase.empty()) {
        EXPECT_GT(dialect.EraseLength(count), kScreenColumns) << where;
      } else {
        EXPECT_EQ(dialect.EraseLength(count), static_cast<int>(erase.size())) << where;
      }
      if (repeat.empty()) {
        EXPECT_GT(dialect.RepeatLength(count), kScreenColumns) << where;
      } else {
        EXPECT_EQ(dialect.RepeatLength(count), static_cast<int>(repeat.size())) << where;
      }
      if (dialect.eraseChars) {
        ByteBuffer<64> out;
        // EraseChars takes the count as its first parameter and has no use for the second;
        // RepeatChar below takes the glyph first and the count second.
        dialect.Put(TermString::EraseChars, count, 0, out);
        EXPECT_EQ(std::string(out.View()), erase) << where;
      }
      if (dialect.repeat)
        for (int glyph : {int{' '}, int{'x'}, int{'~'}, 0x7f}) {
          ByteBuffer<64> out;
          dialect.Put(TermString::RepeatChar, glyph, count, out);
          EXPECT_EQ(std::string(out.View()), Expanded(caps, TermString::RepeatChar, {glyph, count})) << where;
        }
    }
  }
}

// What a dialect puts and tells for moves, erases, repeats and colours, and the strings it offers.
std::string Behaviour(const TerminalDialect& dialect) {
  // Collects everything into one string, so that two dialects can be compared with a single
  // equality. It judges nothing itself; asking for the lengths also makes the dialect find those
  // it had not prepared, which the test below relies on.
  std::string seen;
  ByteBuffer<64> out;
  // Records a length beside the bytes it belongs to, as in "6:\x1b[1;1H|", then empties the buffer
  // so that the next record holds only its own bytes.
  const auto put = [&](int length) {
    seen += std::to_string(length) + ":" + std::string(out.View()) + "|";
    out.Clear();
  };
  for (int row : {1, 10, 25})
    for (int column = 1; column <= kScreenColumns; ++column)
      for (int fromColumn : {0, column - 1, 1}) {
        dialect.PutMove(fromColumn, row, column, row, out);
        put(dialect.MoveLength(fromColumn, row, column, row));
      }
  for (int count = 1; count <= kScreenColumns; ++count) seen += std::to_string(dialect.EraseLength(count)) + "," + std::to_string(dialect.RepeatLength(count)) + ";";
  for (int from : {-1, 0x1f, 0x9e})
    for (int attribute = 0; attribute < 256; ++attribute) {
      // Sending and measuring each get their own copy of the starting attribute, and both are
      // reset before the background pair, so no record depends on the one before it.
      int sent = from, counted = from;
      dialect.SendAttribute(static_cast<std::uint8_t>(attribute), sent, out);
      put(dialect.AttributeLength(static_cast<std::uint8_t>(attribute), counted));
      sent = from, counted = from;
      dialect.SendBackground(static_cast<std::uint8_t>(attribute), sent, out);
      put(dialect.BackgroundLength(static_cast<std::uint8_t>(attribute), counted));
    }
  for (const auto* sequence : {&dialect.clear, &dialect.eraseLine, &dialect.clearToEnd, &dialect.deleteLine, &dialect.insertLine})
    seen += std::string(sequence->View()) + "|";
  seen += std::to_string(dialect.backColourErase) + std::to_string(dialect.eraseChars) + std::to_string(dialect.repeat) +
          std::to_string(dialect.cursorAddress);
  return seen;
}

TEST(TerminalDialectTest, SetAgainItKeepsNothingOfTheEntryBefore) {
  // The lengths found when first asked for are asked for under the first entry, then the dialect
  // is set for the second: it behaves as one set only for the second, and the entries differ.
  const std::vector<testing::NamedEntry> entries = Entries();
  std::vector<std::string> fresh;
  for (const testing::NamedEntry& entry : entries) {
    TerminalDialect dialect;
    dialect.Set(entry.capabilities);
    fresh.push_back(Behaviour(dialect));
  }
  const TerminalDialect unset;
  const std::string plain = Behaviour(unset);
  // The extra value, entries.size(), stands for a dialect with no first entry. Three entries would
  // give four beginnings for each second one, twelve pairs in all, including an entry set twice.
  for (std::size_t first = 0; first <= entries.size(); ++first)
    for (std::size_t second = 0; second < entries.size(); ++second) {
      TerminalDialect dialect;
      if (first < entries.size()) dialect.Set(entries[first].capabilities);
      // The result is dropped: the call is there to make the dialect find its lengths under the
      // first entry, or while unset, so that any left over would show after the next Set.
      Behaviour(dialect);
      dialect.Set(entries[second].capabilities);
      ASSERT_EQ(Behaviour(dialect), fresh[second])
          << (first < entries.size() ? entries[first].name : "unset") << " then " << entries[second].name;
      // If an entry behaved like an unset dialect, the equality above would hold even if Set did
      // nothing.
      ASSERT_NE(fresh[second], plain) << entries[second].name;
    }
}

TEST(TerminalDialectTest, TheStringsOfferedAreTheInterpretersBytes) {
  // The entries' own, and strings of text alone beside ones with padding or a %-code: over-long,
  // empty, a lone '$' and "%%" among them.
  std::vector<testing::NamedEntry> entries = Entries();
  testing::NamedEntry odd{"odd", {}};
  Add(odd.capabilities, TermString::Clear, "\x1b[H\x1b[2J$<50>");
  Add(odd.capabilities, TermString::ClearToEol, "\x1b[K$");
  // Nineteen bytes, more than a sequence may have, so it is expected to be offered as empty and
  // not cut short.
  Add(odd.capabilities, TermString::ClearToEos, "\x1b[0123456789012345J");
  // Present but empty, so the dialect has to fall back on ParmDeleteLine with a count of 1.
  Add(odd.capabilities, TermString::DeleteLine, "");
  Add(odd.capabilities, TermString::ParmDeleteLine, "\x1b[%p1%dM");
  Add(odd.capabilities, TermString::InsertLine, "\x1b[%%L");
  // Needed for the line strings: without a usable cursor address neither deleteLine nor insertLine
  // is offered.
  Add(odd.capabilities, TermString::CursorAddress, "\x1b[%i%p1%d;%p2%dH");
  entries.push_back(odd);
  for (const testing::NamedEntry& entry : entries) {
    const TerminalCapabilities& caps = entry.capabilities;
    TerminalDialect dialect;
    dialect.Set(caps);
    EXPECT_EQ(dialect.clear.View(), Expanded(caps, TermString::Clear, {})) << entry.name;
    EXPECT_EQ(dialect.eraseLine.View(), Expanded(caps, TermString::ClearToEol, {})) << entry.name;
    EXPECT_EQ(dialect.clearToEnd.View(), Expanded(caps, TermString::ClearToEos, {})) << entry.name;
    std::string deleteLine = Expanded(caps, TermString::DeleteLine, {}), insertLine = Expanded(caps, TermString::InsertLine, {});
    if (deleteLine.empty()) deleteLine = Expanded(caps, TermString::ParmDeleteLine, {1});
    if (insertLine.empty()) insertLine = Expanded(caps, TermString::ParmInsertLine, {1});
    // Deleting and inserting lines are offered as a pair or not at all: if either is missing after
    // the fallback, both are expected empty.
    if (!dialect.cursorAddress || deleteLine.empty() || insertLine.empty()) deleteLine = insertLine = "";
    EXPECT_EQ(dialect.deleteLine.View(), deleteLine) << entry.name;
    EXPECT_EQ(dialect.insertLine.View(), insertLine) << entry.name;
  }
  // The loop compares with the interpreter; these literals also pin the results themselves, so an
  // error shared by the dialect and the interpreter would still be seen.
  TerminalDialect dialect;
  dialect.Set(odd.capabilities);
  EXPECT_EQ(dialect.clear.View(), "\x1b[H\x1b[2J");
  EXPECT_EQ(dialect.eraseLine.View(), "\x1b[K$");
  EXPECT_EQ(dialect.clearToEnd.View(), "");
  EXPECT_EQ(dialect.deleteLine.View(), "\x1b[1M");
  EXPECT_EQ(dialect.insertLine.View(), "\x1b[%L");
}

}  // namespace
}  // namespace kestrun
