// The prepared form of a capability string must expand exactly as the interpreter does, or not be
// prepared at all.
#include "console/capability_template.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <vector>

#include "console/capability_format.h"
#include "tests/terminfo_entries.h"

namespace kestrun {
namespace {

// Glyphs as rep takes them (a %c of 0 is the interpreter's own matter), and counts.
constexpr std::array<int, 2> kProbes[] = {{'x', 2}, {' ', 79}};

std::string Interpreted(std::string_view capability, int first, int second) {
  ByteBuffer<64> out;
  const int parameters[2] = {first, second};
  EXPECT_TRUE(FormatCapability(capability, parameters, out)) << capability;
  return std::string(out.View());
}

TEST(CapabilityTemplateTest, ExpandsAsTheInterpreterForEveryRowAndColumn) {
  const std::vector<std::string> shapes = {
      "\x1b[%i%p1%d;%p2%dH",     // cup of xterm and most others
      "\x1b[%p1%d;%p2%dH",       // without %i
      "\x1b[%i%p2%d;%p1%dH",     // the parameters the other way round
      "\x1b[%i%p1%dG",           // hpa
      "\x1b[%p1%dX",             // ech
      "%p1%c\x1b[%p2%{1}%-%db",  // rep: a byte, then a count less one
      "\x1b[%p1%{32}%+%dq%%",    // a constant added, and a percent sign
  };
  for (const std::string& shape : shapes) {
    CapabilityTemplate prepared;
    ASSERT_TRUE(prepared.Prepare(shape, kProbes)) << shape;
    for (int first = 0; first <= 80; ++first)
      for (int second : {0, 1, 9, 10, 79, 80}) {
        const int byte = shape[0] == '%' ? ' ' + first % 90 : first;  // rep's first is a glyph
        const std::string expected = Interpreted(shape, byte, second);
        ByteBuffer<64> made;
        prepared.Put(byte, second, made);
        ASSERT_EQ(std::string(made.View()), expected) << shape << " " << byte << "," << second;
        ASSERT_EQ(prepared.Length(byte, second), static_cast<int>(expected.size())) << shape;
      }
  }
}

// Every parameterised string of every entry: where it is prepared, its bytes and length are the
// interpreter's for each parameter from below zero to past the tables, the other parameter at
// the places where the prepared form changes way (a digit more, the end of the tables), and
// with little room left, and split into pieces by row and column where it can be. The strings
// the renderer prepares must all be prepared.
TEST(CapabilityTemplateTest, ExpandsAsTheInterpreterForEveryStringOfEveryEntry) {
  constexpr int kEdges[] = {-1000, -2, -1, 0, 1, 8, 9, 10, 11, 98, 99, 100, 101, 126, 127, 128, 999, 1000, 123456};
  constexpr TermString kRendererPrepares[] = {TermString::CursorAddress, TermString::ColumnAddress,
                                              TermString::ParmRightCursor, TermString::EraseChars, TermString::RepeatChar};
  const std::vector<testing::NamedEntry> entries = testing::TerminfoEntries();
  ASSERT_FALSE(entries.empty());
  int prepared = 0, split = 0;
  // Prepared again and again, one string after another: each time as a fresh one.
  CapabilityTemplate reused;
  for (const testing::NamedEntry& entry : entries) {
    for (std::size_t index = 0; index < TerminalCapabilities::kStrings; ++index) {
      const auto which = static_cast<TermString>(index);
      const std::string_view capability = entry.capabilities.Get(which);
      if (!entry.capabilities.Has(which) || capability.find("%p") == std::string_view::npos) continue;
      CapabilityTemplate compiled;
      const bool ready = compiled.Prepare(capability, kProbes);
      ASSERT_EQ(compiled.Ready(), ready);
      ASSERT_EQ(reused.Prepare(capability, kProbes), ready) << entry.name << " " << capability;
      if (std::find(std::begin(kRendererPrepares), std::end(kRendererPrepares), which) != std::end(kRendererPrepares)) {
        EXPECT_TRUE(ready) << entry.name << " " << capability;
      }
      if (!ready) continue;
      ++prepared;
      auto check = [&](int first, int second) {
        const std::string expected = Interpreted(capability, first, second);
        ByteBuffer<64> made;
        compiled.Put(first, second, made);
        ASSERT_EQ(std::string(made.View()), expected) << entry.name << " " << capability << " " << first << "," << second;
        ASSERT_EQ(compiled.Length(first, second), static_cast<int>(expected.size()))
            << entry.name << " " << capability << " " << first << "," << second;
        ByteBuffer<64> again;
        reused.Put(first, second, again);
        ASSERT_EQ(std::string(again.View()), expected) << entry.name << " " << capability << " " << first << "," << second;
        ASSERT_EQ(reused.Length(first, second), static_cast<int>(expected.size()));
      };
      for (int counted = -3; counted <= 140; ++counted)
        for (int edge : kEdges) {
          check(counted, edge);
          check(edge, counted);
        }
      // Split at its fields into pieces by row and by column, as the dialect puts cup.
      std::array<std::array<char, 8>, 25> rows{};
      std::array<std::array<char, 8>, 80> columns{};
      std::array<std::uint8_t, 25> rowLengths{};
      std::array<std::uint8_t, 80> columnLengths{};
      if (compiled.FieldTable(0, true, rows, rowLengths) && compiled.FieldTable(1, false, columns, columnLengths)) {
        ++split;
        for (std::size_t row = 0; row < rows.size(); ++row)
          for (std::size_t column = 0; column < columns.size(); ++column)
            ASSERT_EQ(std::string(rows[row].data(), rowLengths[row]) + std::string(columns[column].data(), columnLengths[column]),
                      Interpreted(capability, static_cast<int>(row), static_cast<int>(column)))
                << entry.name << " " << capability << " " << row << "," << column;
      }
      for (std::size_t room = 0; room <= 32; ++room) {
        std::vector<char> made(room), expected(room);
        ByteWriter into(made.data(), room), reference(expected.data(), room);
        compiled.Put(24, 79, into);
        const int parameters[2] = {24, 79};
        FormatCapability(capability, parameters, reference);
        ASSERT_EQ(std::string(into.View()), std::string(reference.View())) << entry.name << " " << capability << " " << room;
        ASSERT_EQ(into.Overflowed(), reference.Overflowed()) << entry.name << " " << capability << " " << room;
      }
    }
  }
  EXPECT_GE(prepared, static_cast<int>(entries.size()));  // cup at least, which each entry has
  EXPECT_GE(split, static_cast<int>(entries.size()));     // cup of each
}

TEST(CapabilityTemplateTest, WithLittleRoomLeftPutsWhatFitsAsTheInterpreterDoes) {
  // The room for the whole string is checked once; short of it, the pieces go one by one.
  const std::string shape = "\x1b[%i%p1%d;%p2%dH";
  CapabilityTemplate prepared;
  ASSERT_TRUE(prepared.Prepare(shape, kProbes));
  for (std::size_t room = 0; room <= 40; ++room) {
    std::vector<char> made(room), expected(room);
    ByteWriter into(made.data(), room), reference(expected.data(), room);
    prepared.Put(23, 79, into);
    const int parameters[2] = {23, 79};
    FormatCapability(shape, parameters, reference);
    ASSERT_EQ(std::string(into.View()), std::string(reference.View())) << room;
    EXPECT_EQ(into.Overflowed(), reference.Overflowed()) << room;
  }
}

TEST(CapabilityTemplateTest, LeavesEveryOtherShapeToTheInterpreter) {
  for (const char* shape : {
           "\x1b[%?%p1%{8}%<%t3%p1%d%e38;5;%p1%d%;m",  // a condition (xterm's setaf)
           "\x1b[%p1%{2}%*%dm",                         // arithmetic other than + and -
           "\x1b[%p3%dm",                               // a third parameter
           "\x1b[%p1%02dm",                             // a width
           "\x1b[%p1%d%i;%p2%dH",                       // %i after a field
           "\x1b[%p1%x",                                // hexadecimal
           "\x1b[%i%i%p1%d;%p2%dH",                     // %i twice counts two
           "\x1b[%p1%dX$<5>",                           // padding, which the interpreter drops
           "%p1%c%p2%{79}%-%c",                         // a %c of 0 (the second probe), sent as 0x80
       }) {
    CapabilityTemplate prepared;
    EXPECT_FALSE(prepared.Prepare(shape, kProbes)) << shape;
    EXPECT_FALSE(prepared.Ready()) << shape;
  }
}

}  // namespace
}  // namespace kestrun
