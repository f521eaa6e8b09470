// The lines of a command-line lookup: list-view rows without the frame, or tab-separated fields.
#include "app/lookup_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrun {
namespace {

using namespace std::string_view_literals;

AreaRecord Record(std::string_view code, std::string_view kind, std::string_view st, std::string_view description) {
  AreaRecord record;
  record.Code = code;
  record.Kind = kind;
  record.State = st;
  record.Description = description;
  return record;
}

std::string Line(const AreaRecord& entry, LineStyle style, const AreaRecord* owner = nullptr) {
  ByteBuffer<1024> out;
  WriteEntryLine(entry, owner, style, out);
  EXPECT_FALSE(out.Overflowed());
  return std::string(out.View());
}

constexpr LineStyle kRows{true, false}, kAsciiRows{false, false}, kTabs{true, true}, kAsciiTabs{false, true};

TEST(LookupLinesTest, RowsAreListViewRowsWithoutTrailingBlanks) {
  const AreaRecord austin = Record("512", "1", "TX", "Austin                          ");
  EXPECT_EQ(Line(austin, kRows), "512   TX  Austin\n");
  // YY hides the state, ZZ hides code and state: the line stands indented under its record.
  EXPECT_EQ(Line(Record("44 ", "3", "YY", "United Kingdom"), kRows), "44        United Kingdom\n");
  EXPECT_EQ(Line(Record("512", "1", "ZZ", "Round Rock"), kRows), "          Round Rock\n");
  // Short fields give a shorter row, as on the screen; an empty record gives an empty line.
  EXPECT_EQ(Line(Record("212", "", "", ""), kRows), "212\n");
  EXPECT_EQ(Line(Record("", "", "", ""), kRows), "\n");
  // Leading and inner blanks of the description stay.
  EXPECT_EQ(Line(Record("39 ", "3", "YY", "  Italy  (Rome)  "), kRows), "39          Italy  (Rome)\n");
}

TEST(LookupLinesTest, TabFieldsAreTrimmedAndAContinuationCarriesItsRecord) {
  const AreaRecord austin = Record("512", "1", "TX", "Austin, Georgetown              ");
  EXPECT_EQ(Line(austin, kTabs), "512\t1\tTX\tAustin, Georgetown\n");
  EXPECT_EQ(Line(Record("512", "1", "ZZ", " Round Rock "), kTabs, &austin), "512\t1\tTX\tRound Rock\n");
  EXPECT_EQ(Line(Record("44 ", "3", "YY", "United Kingdom"), kTabs), "44\t3\t\tUnited Kingdom\n");
  const AreaRecord italy = Record("39 ", "3", "YY", "Italy");
  EXPECT_EQ(Line(Record("39 ", "3", "ZZ", "Vatican City"), kTabs, &italy), "39\t3\t\tVatican City\n");
  // A continuation line with no record above it keeps its own code, and no state.
  EXPECT_EQ(Line(Record("999", "4", "ZZ", "Orphan"), kTabs), "999\t4\t\tOrphan\n");
  EXPECT_EQ(Line(Record("", "", "", ""), kTabs), "\t\t\t\n");
}

// Bytes of the data file come out as the glyphs the screen shows: code page 437 in UTF-8, or the
// ASCII stand-ins; never a control byte, not even a tab that would split the fields.
TEST(LookupLinesTest, EveryByteBecomesItsGlyph) {
  const AreaRecord hostile = Record("\x1b[3", "1", "\x9b" "1", "\x1b]0;x\x07\t\x7f\x80\xff\x00|"sv);
  const std::string utf8 = Line(hostile, kRows);
  EXPECT_EQ(utf8, "\xe2\x86\x90[3   \xc2\xa2" "1  \xe2\x86\x90]0;x\xe2\x97\x8b\xe2\x8c\x82\xc3\x87\xc2\xa0 |\n");
  const std::string ascii = Line(hostile, kAsciiRows);
  EXPECT_EQ(ascii, "<[3   c1  <]0;xo^C  |\n");
  for (const std::string& text : {utf8, ascii, Line(hostile, kTabs), Line(hostile, kAsciiTabs)}) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      EXPECT_TRUE((byte >= 0x20 && byte != 0x7f) || byte == '\t') << i << " in " << text;
    }
  }
  EXPECT_EQ(Line(hostile, kAsciiTabs), "<[3\t1\tc1\t<]0;xo^C  |\n");
}

// A bell shows nothing and a backspace steps back without erasing, as the console writes them.
TEST(LookupLinesTest, BellAndBackspaceActAsOnTheScreen) {
  EXPECT_EQ(Line(Record("512", "1", "TX", "Ab\x08" "c\x07" "d"), kRows), "512   TX  Acd\n");
  EXPECT_EQ(Line(Record("512", "1", "TX", "Abc\x08\x08"), kRows), "512   TX  Abc\n");
  EXPECT_EQ(Line(Record("\x08\x08" "5", "1", "TX", "x"), kRows), "5   TX  x\n");  // the row shifts left
  EXPECT_EQ(Line(Record("512", "1", "TX", "Ab\x08" "c\x07"), kTabs), "512\t1\tTX\tAc\n");
}

}  // namespace
}  // namespace kestrun
