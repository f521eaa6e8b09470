// Data files built to attack the terminal or the program: control bytes, escape sequences,
// invalid UTF-8, huge files, a FIFO. The terminal must only ever receive glyphs and the
// renderer's own sequences, and memory must stay small whatever the file's size.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/tmux_session.h"
#include "tests/pty_session.h"

namespace kestrun::e2e {
namespace {

constexpr const char* kDatabaseHeader = "CODE  LOC |-------CITY NAME--------------|";
constexpr const char* kPageDown = "\x1b[6~";
// The records of the hostile file, and so the entries of the whole-database listing: 16 pages.
constexpr int kHostileRecords = 3 + 253;

// Escape sequences a terminal would obey, invalid UTF-8, then every byte but the line ends and
// the end-of-data byte in every field, then a record after the end of the data.
std::string HostileData() {
  std::string data;
  data += "2011TX\x1b[2J\x1b]0;pwned\x07\x1b[31mRED\r\n";
  data += "\x1b[H1\x1b[\x1b[?1049h\x1b[?25h\x1b" "c\xc2\x9b" "2J\r\n";
  data += "2021NY\xc3\x28 \xa0\xa1 \xe2\x28\xa1 \xf0\x28\x8c\xbc \xc0\xaf \xff\xfe \xed\xa0\x80\r\n";
  for (int code = 0; code < 256; ++code) {
    if (code == '\r' || code == '\n' || code == 0x1a) continue;
    const char byte = static_cast<char>(code);
    const char kind = code < '9' ? byte : '1';  // a kind from 9 up is in no listing
    data += std::string(3, byte) + kind + std::string(2, byte) + std::string(32, byte) + "\r\n";
  }
  data += "\x1a" "5551TXHIDDEN AFTER THE END\r\n";
  return data;
}

// The first byte of `output` that the renderer never sends, described, or empty when there is
// none. The renderer sends glyphs (UTF-8 without C1 controls, or plain ASCII), the bell, and CSI
// sequences of digits, ';' and '?' ending in H (cursor), m (colours), J (clear), h or l (modes),
// and where the terminal's entry gives them C and G (cursor), K and X (erase), M and L (delete and
// insert line) and b (repeat); the entry's sgr0 may put ESC ( B before its ESC [ m and SI after.
std::string ForeignByte(std::string_view output, bool utf8) {
  const auto at = [&](std::size_t i, const char* what) {
    std::string context;
    for (std::size_t j = i; j < output.size() && j < i + 12; ++j) {
      const auto byte = static_cast<unsigned char>(output[j]);
      context += byte >= 0x20 && byte < 0x7f ? std::string(1, output[j]) : "\\x" + std::to_string(byte);
    }
    return std::string(what) + " at byte " + std::to_string(i) + ": " + context;
  };
  for (std::size_t i = 0; i < output.size(); ++i) {
    const auto byte = static_cast<unsigned char>(output[i]);
    if (byte == 0x1b) {
      if (output.substr(i, 5) == "\x1b(B\x1b[") {
        ++i;  // the charset reset of an sgr0, checked with the CSI after it
        continue;
      }
      if (i + 1 >= output.size() || output[i + 1] != '[') return at(i, "an ESC that starts no CSI");
      std::size_t end = i + 2;
      while (end < output.size() && (std::isdigit(static_cast<unsigned char>(output[end])) || output[end] == ';' ||
                                     output[end] == '?'))
        ++end;
      if (end >= output.size() || std::strchr("HmJhlCGKXMLb", output[end]) == nullptr)
        return at(i, "a CSI the renderer does not send");
      if (output[end] == 'm' && end + 1 < output.size() && output[end + 1] == '\x0f') ++end;  // an sgr0's SI
      i = end;
    } else if (byte == 0x07) {
      continue;
    } else if (byte < 0x20 || byte == 0x7f) {
      return at(i, "a control byte");
    } else if (byte >= 0x80) {
      if (!utf8) return at(i, "a byte above ASCII");
      const int length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc2 ? 2 : 0;
      if (length == 0 || i + length > output.size()) return at(i, "a broken UTF-8 lead byte");
      unsigned codePoint = byte & (0x7f >> length);
      for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(output[i + k]);
        if ((next & 0xc0) != 0x80) return at(i, "a broken UTF-8 sequence");
        codePoint = codePoint << 6 | (next & 0x3f);
      }
      if (codePoint >= 0x80 && codePoint <= 0x9f) return at(i, "a C1 control in UTF-8");
      i += length - 1;
    }
  }
  return {};
}

TEST(ForeignByteTest, FindsWhatTheRendererNeverSends) {
  struct Case {
    std::string_view output;
    bool utf8;
    bool foreign;
  } cases[] = {
      {"\x1b[?25l\x1b[0;97;44m\x1b[2J\x1b[1;1Hab\xe2\x94\x82\x07\x1b[?7h", true, false},
      {"ab\x1b]0;title\x07", true, true},
      {"ab\x1b" "c", true, true},
      {"\x1b[31S", true, true},
      {"\x1b(B\x1b[m\x1b[m\x0f\x1b[5X\x1b[K\x1b[M\x1b[L\x1b[3C\x1b[10Gx\x1b[4b", true, false},
      {"\x1b(0", true, true},
      {"a\x0f", true, true},
      {"a\bb", true, true},
      {"a\x7f", true, true},
      {"\xc2\x9b" "2J", true, true},
      {"\xc3\x28", true, true},
      {"\xe2\x94\x82", false, true},
  };
  for (const Case& c : cases) EXPECT_EQ(!ForeignByte(c.output, c.utf8).empty(), c.foreign) << c.output;
}

class HostileDataTest : public E2eTest {};

struct Locale {
  const char* name;
  const char* value;
  bool utf8;
};

// Without it the test framework prints a parameter as its raw bytes, padding included.
void PrintTo(const Locale& locale, std::ostream* out) { *out << locale.name; }

class HostileOutputTest : public HostileDataTest, public ::testing::WithParamInterface<Locale> {};

TEST_P(HostileOutputTest, EveryPageReachesTheTerminalAsGlyphsAndOwnSequencesOnly) {
  const std::string path = WriteFile("hostile.dat", HostileData());
  const std::string program = ProgramPath();
  kestrun::testing::PtySession session(
      [&] {
        execl(program.c_str(), program.c_str(), path.c_str(), static_cast<char*>(nullptr));
        return 93;
      },
      80, 25, GetParam().value);
  ASSERT_TRUE(session.WaitFor(kMenuCaption));
  const std::size_t menuShown = session.Output().size();
  session.Send("D");
  ASSERT_TRUE(session.WaitFor("CITY NAME", menuShown));
  std::string keys;
  for (int page = 0; page < kHostileRecords / 16; ++page) keys += kPageDown;
  session.Send(keys + "\x1b");  // the last page leads back to the first; a lone ESC is Escape
  ASSERT_TRUE(session.WaitFor(kMenuCaption, menuShown + 1));
  session.Send("\x1b");
  // Only the cells that change are sent, so the question's text shows whole only where it
  // differs from the help line under it in every cell.
  ASSERT_TRUE(session.WaitFor("(Y/N)", menuShown));
  session.Send("y");
  const kestrun::testing::ChildEnd end = session.Wait();
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.status, 0);

  const std::string& output = session.Output();
  EXPECT_EQ(ForeignByte(output, GetParam().utf8), "");
  EXPECT_NE(output.find('\a'), std::string::npos);  // a description's code 7 rings the bell
  EXPECT_EQ(output.find("HIDDEN"), std::string::npos);  // nothing after the end-of-data byte is read
  EXPECT_NE(output.find("pwned"), std::string::npos);  // the sequences' text does show
}

TEST_F(HostileDataTest, AHostileFileNameInTheMissingFileBoxReachesTheTerminalAsGlyphs) {
  const std::string name = "\x1b]0;pwned\x07\x1b[2J\x1b[31m\x9b" "2J\xff";
  const std::string program = ProgramPath();
  kestrun::testing::PtySession session([&] {
    execl(program.c_str(), program.c_str(), name.c_str(), static_cast<char*>(nullptr));
    return 93;
  });
  const kestrun::testing::ChildEnd end = session.Wait();
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.status, 2);
  EXPECT_NE(session.Output().find("UNABLE TO LOCATE DATA FILE"), std::string::npos);
  EXPECT_EQ(ForeignByte(session.Output(), true), "");
  EXPECT_NE(session.Output().find("\u2190]0;pwned"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Locales, HostileOutputTest,
                         ::testing::Values(Locale{"Utf8", "C.UTF-8", true}, Locale{"Ascii", "C", false}),
                         [](const auto& test) { return std::string(test.param.name); });

// The screen row of the record whose every field is code 8 while the first page shows. Each 8
// steps the cursor back, up to the window's left edge, so the blanks after its description
// overwrite the frame's left column on that row: the console's own rule for code 8. The frame
// is drawn once per view, so that cell stays blank while the view is open.
constexpr int kBackspaceRow = kFirstEntryRow + 3 + 8;

// Checks the frame of the list view, which a sequence that got through would have moved or wiped.
void ExpectFrameIntact(TmuxSession& session) {
  const std::vector<std::string> rows = session.Rows();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(Columns(rows[0], 22, 54), kTitle);
  EXPECT_EQ(Columns(rows[3], 2, 77), "\u2552" + Repeated("\u2550", 74) + "\u2555");
  EXPECT_EQ(Columns(rows[23], 2, 77), "\u2558" + Repeated("\u2550", 74) + "\u255b");
  for (int row = 5; row <= 23; ++row) {
    EXPECT_EQ(Columns(rows[row - 1], 2, 2), row == kBackspaceRow ? " " : "\u2502") << row;
    EXPECT_EQ(Columns(rows[row - 1], 77, 77), "\u2502") << row;
  }
}

TEST_F(HostileDataTest, EscapeSequencesInTheDataShowAsTextAndChangeNothing) {
  TmuxSession session(ProgramCommand({WriteFile("hostile.dat", HostileData())}));
  ASSERT_TRUE(session.WaitFor(kMenuCaption));
  const std::string title = session.PaneTitle();
  session.SendText("D");
  ASSERT_TRUE(session.WaitFor(kDatabaseHeader, 5s, 5));
  session.WaitForQuiet();

  // ESC shows as its glyph, an arrow; the bell writes no cell.
  EXPECT_EQ(session.Text(7, 18, 38), "\u2190[2J\u2190]0;pwned\u2190[31mRED");
  EXPECT_EQ(session.Text(8, 8, 10), "\u2190[H");
  EXPECT_EQ(session.Text(8, 14, 15), "\u2190[");
  EXPECT_EQ(session.Text(9, 14, 18), "NY  \u251c");  // 0xC3 of the invalid UTF-8 is its own glyph
  const auto cells = session.Cells();
  for (int column = 18; column <= 38; ++column) {
    EXPECT_EQ(cells[6][column - 1].fore, kWhite) << column;
    EXPECT_EQ(cells[6][column - 1].back, kBlack) << column;
  }
  ExpectFrameIntact(session);

  std::string firstRow = session.Text(kFirstEntryRow, kEntryFrom, kEntryTo);
  for (int page = 1; page <= kHostileRecords / 16; ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    session.SendBytes(kPageDown);
    ASSERT_TRUE(WaitUntil([&] { return session.Text(kFirstEntryRow, kEntryFrom, kEntryTo) != firstRow; }));
    session.WaitForQuiet(60ms);
    firstRow = session.Text(kFirstEntryRow, kEntryFrom, kEntryTo);
    ExpectFrameIntact(session);
  }
  EXPECT_EQ(session.Text(7, 18, 38), "\u2190[2J\u2190]0;pwned\u2190[31mRED");  // round to the first page
  EXPECT_EQ(session.PaneTitle(), title);
  EXPECT_FALSE(session.AlternateScreen());
  EXPECT_FALSE(session.CursorVisible());
}

struct BigFile {
  const char* name;
  std::string (*make)();
  std::vector<std::string> entries;  // what the first rows show after `keys`
  const char* keys;
};

std::string MillionShortLines() {
  std::string data;
  data.reserve(20'000'000);
  char line[32];
  for (int i = 0; i < 1'000'000; ++i) {
    const int length = std::snprintf(line, sizeof line, "%03d1TXLine %d\r\n", i % 1000, i);
    data.append(line, static_cast<std::size_t>(length));
  }
  return data;
}

std::string OneLineWithoutEnd() { return "5121TXAustin" + std::string(32'000'000, 'x'); }

class BigFileTest : public HostileDataTest, public ::testing::WithParamInterface<BigFile> {};

TEST_P(BigFileTest, LoadsInSmallMemory) {
  const BigFile& file = GetParam();
  TmuxSession session(ProgramCommand({WriteFile("big.dat", file.make())}));
  ASSERT_TRUE(session.WaitFor(kMenuCaption));
  const long peakKb = PeakResidentKb(session.PanePid());  // the shell has become the program
  EXPECT_GT(peakKb, 0);
  EXPECT_LT(peakKb, 20 * 1024);

  session.SendText("D");
  ASSERT_TRUE(session.WaitFor(kDatabaseHeader, 5s, 5));
  if (*file.keys != '\0') session.SendKeys({file.keys});
  ASSERT_TRUE(WaitUntil([&] { return session.Text(kFirstEntryRow, kEntryFrom, kEntryTo) == file.entries[0]; }))
      << session.Text(kFirstEntryRow, kEntryFrom, kEntryTo);
  for (std::size_t i = 1; i < file.entries.size(); ++i)
    EXPECT_EQ(session.Text(kFirstEntryRow + static_cast<int>(i), kEntryFrom, kEntryTo), file.entries[i]);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, BigFileTest,
    ::testing::Values(
        // 760 records are kept: End shows the 760th, then the first.
        BigFile{"MillionShortLines", MillionShortLines,
                {Entry(false, "759", "TX", "Line 759"), Entry(true, "000", "TX", "Line 0")}, "End"},
        // One record from the line's first 38 characters; the 32 MB after them are read and dropped.
        BigFile{"OneLineWithoutEnd", OneLineWithoutEnd,
                {Entry(true, "512", "TX", "Austin" + std::string(26, 'x')), Entry(false, "", "", "")}, ""}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(HostileDataTest, AFifoWithoutAWriterLoadsNothingAndDoesNotHang) {
  const std::string fifo = Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  TmuxSession session(ProgramCommand({fifo}));
  ASSERT_TRUE(session.WaitFor(kMenuCaption));
  session.SendText("D");
  ASSERT_TRUE(session.WaitFor(kDatabaseHeader, 5s, 5));
  session.WaitForQuiet();
  for (int row = kFirstEntryRow; row <= kFirstEntryRow + 15; ++row)
    EXPECT_EQ(session.Text(row, kEntryFrom, kEntryTo), Entry(row == kFirstEntryRow, "", "", "")) << row;
  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitFor(kMenuCaption));
  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitFor(kQuitQuestion, 5s, 3));
  session.SendText("y");
  EXPECT_EQ(session.WaitForExit(), 0);
}

}  // namespace
}  // namespace kestrun::e2e
