// What the terminal renderer sends: only changed cells, few cursor moves and colour changes,
// glyphs that are never control codes, and the layouts for larger, 24-row and too small terminals.
#include "console/terminal_renderer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "tests/virtual_terminal.h"

namespace kestrun {
namespace {

using testing::VirtualTerminal;

// DOS colour numbers as ANSI SGR numbers, by colour name.
constexpr int kForeSgr[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
constexpr int kBackSgr[8] = {40, 44, 42, 46, 41, 45, 43, 47};

void Write(Screen& screen, int column, int row, std::string_view text, std::uint8_t attribute = 0x1f) {
  for (char ch : text) screen.At(column++, row) = Cell{static_cast<std::uint8_t>(ch), attribute};
}

// A screen with something in every row and several colours.
Screen BusyScreen() {
  Screen screen;
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column)
      screen.At(column, row) = Cell{static_cast<std::uint8_t>('A' + (row + column) % 26),
                                    static_cast<std::uint8_t>((row * 7 + column / 10) & 0xff)};
  screen.At(1, 1).code = 201;
  screen.At(80, 25).code = 188;
  screen.cursorColumn = 5;
  screen.cursorRow = 3;
  return screen;
}

// The terminal shows exactly `screen` in its top-left 80 x `rows` cells.
void ExpectShows(const VirtualTerminal& terminal, const Screen& screen, int rows) {
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = screen.At(column, row);
      const auto& shown = terminal.At(column, row);
      ASSERT_EQ(shown.glyph, Cp437CodePoint(cell.code)) << column << "," << row;
      ASSERT_EQ(shown.fore, kForeSgr[Attribute::Fore(cell.attribute)]) << column << "," << row;
      ASSERT_EQ(shown.back, kBackSgr[Attribute::Back(cell.attribute)]) << column << "," << row;
      ASSERT_EQ(shown.blink, Attribute::Blink(cell.attribute)) << column << "," << row;
    }
  }
}

int Count(std::string_view text, std::string_view part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class TerminalRendererTest : public ::testing::Test {
 protected:
  std::string Render(const Screen& screen, TerminalSize size = {}) {
    out.Clear();
    renderer.Render(screen, size, out);
    EXPECT_FALSE(out.Overflowed());
    return std::string(out.View());
  }

  TerminalRenderer renderer;
  ByteBuffer<TerminalRenderer::kMaxFrameBytes> out;
};

TEST_F(TerminalRendererTest, FirstFrameClearsALargerTerminalOnceAndDrawsAtTheTopLeft) {
  const Screen screen = BusyScreen();
  VirtualTerminal terminal(120, 40, U'#');
  terminal.Feed(Render(screen, {120, 40}));
  ExpectShows(terminal, screen, 25);
  EXPECT_EQ(terminal.Clears(), 1);
  EXPECT_EQ(terminal.RowGlyphs(26), std::u32string(120, U' '));
  EXPECT_EQ(terminal.At(81, 1).glyph, U' ');
  EXPECT_FALSE(terminal.AutoWrap());
  EXPECT_EQ(terminal.Glyphs(), kScreenColumns * kScreenRows);
  EXPECT_TRUE(terminal.CursorVisible());
  EXPECT_EQ(terminal.CursorColumn(), 5);
  EXPECT_EQ(terminal.CursorRow(), 3);

  Screen next = screen;
  next.At(40, 12).code = 'x';
  const std::string frame = Render(next, {120, 40});
  terminal.Feed(frame);
  ExpectShows(terminal, next, 25);
  EXPECT_EQ(terminal.Clears(), 1);
  EXPECT_EQ(terminal.Glyphs(), kScreenColumns * kScreenRows + 1);
}

TEST_F(TerminalRendererTest, WritesOnlyChangedCellsAndMovesOnlyWhereARunBreaks) {
  Screen screen;
  Render(screen);
  Write(screen, 10, 5, "ABC", 0x07);
  Write(screen, 20, 5, "X", 0x07);
  Write(screen, 80, 5, "Y", 0x07);
  Write(screen, 1, 6, "Z", 0x07);
  // Nothing else changed and the colours are the ones last sent: no colour change at all.
  // After column 80 the cursor's place is not trusted, so row 6 gets its own move.
  EXPECT_EQ(Render(screen),
            "\x1b[?25l\x1b[5;10HABC\x1b[5;20HX\x1b[5;80HY\x1b[6;1HZ"
            "\x1b[1;1H\x1b[?25h");
  EXPECT_EQ(Render(screen), "") << "an unchanged screen sends nothing";

  screen.cursorColumn = 7;
  EXPECT_EQ(Render(screen), "\x1b[1;7H") << "a cursor that only moved is only moved";
  screen.cursorVisible = false;
  EXPECT_EQ(Render(screen), "\x1b[?25l");
  screen.At(2, 2).code = 'q';
  EXPECT_EQ(Render(screen), "\x1b[2;2Hq") << "a hidden cursor stays hidden";
}

TEST_F(TerminalRendererTest, AGapShorterThanAMoveIsWrittenAgainInTheColoursAlreadySent) {
  Screen screen;
  Write(screen, 16, 5, "red", 0x4f);
  Write(screen, 39, 5, "\xcd\xcd", 0x07);  // two glyphs of three bytes each in UTF-8
  VirtualTerminal terminal(80, 25);
  terminal.Feed(Render(screen));
  Write(screen, 10, 5, "AB", 0x07);
  Write(screen, 14, 5, "CD", 0x07);  // two blanks between: two bytes, not a move
  Write(screen, 20, 5, "E", 0x07);   // "red" between needs other colours: moved over
  Write(screen, 38, 5, "F", 0x07);   // seventeen blanks between: moved over
  Write(screen, 41, 5, "G", 0x07);   // six bytes of glyphs between, one fewer than the move
  const std::string frame = Render(screen);
  EXPECT_EQ(frame,
            "\x1b[?25l\x1b[5;10HAB  CD\x1b[5;20HE\x1b[5;38HF\u2550\u2550G"
            "\x1b[1;1H\x1b[?25h");
  terminal.Feed(frame);
  ExpectShows(terminal, screen, 25);
}

TEST_F(TerminalRendererTest, AFrameCutShortKeepsTheBytesThatFitAndNotesTheRest) {
  // Runs put their glyphs into room checked once per run; where the room runs out they go one by
  // one instead. Drawn cell by cell (no entry), a frame cut short is the start of the whole one.
  Screen screen = BusyScreen();
  Write(screen, 5, 7, "two  blanks, a gap   and\xcd\xcd\xcd", 0x1f);
  const std::string whole = Render(screen);
  for (std::size_t room = 0; room < whole.size(); room += room < 64 ? 1 : 97) {
    auto cut = std::make_unique<TerminalRenderer>();
    std::vector<char> storage(room);
    ByteWriter into(storage.data(), room);
    cut->Render(screen, {}, into);
    ASSERT_EQ(std::string(into.View()), whole.substr(0, room)) << room;
    EXPECT_TRUE(into.Overflowed()) << room;
  }
}

TEST_F(TerminalRendererTest, SendsColoursOnlyWhenTheyDifferFromTheLastSent) {
  Screen screen;
  Render(screen);
  Write(screen, 1, 2, "red", 0x4f);
  Write(screen, 1, 9, "red", 0x4f);
  Write(screen, 1, 10, "x", 0x07);
  const std::string frame = Render(screen);
  EXPECT_EQ(Count(frame, "m"), 2) << frame;
  EXPECT_EQ(Count(frame, "\x1b[0;97;41m"), 1);
  EXPECT_EQ(Count(frame, "\x1b[0;37;40m"), 1);
  VirtualTerminal terminal(80, 25);
  renderer.Invalidate();
  terminal.Feed(Render(screen));
  ExpectShows(terminal, screen, 25);
}

TEST_F(TerminalRendererTest, MapsEveryAttributeToTheColourOfTheSameName) {
  Screen screen;
  Render(screen);
  for (int blink = 0; blink < 2; ++blink) {
    for (int fore = 0; fore < 16; ++fore) {
      for (int back = 0; back < 8; ++back) {
        const std::uint8_t attribute = Attribute::Make(fore, back, blink == 1);
        if (attribute == 0x07) continue;  // what the blank screen already shows
        screen.At(1, 1) = Cell{'a', attribute};
        const std::string expected = "\x1b[0;" + std::to_string(kForeSgr[fore]) + ";" +
                                     std::to_string(kBackSgr[back]) + (blink ? ";5" : "") + "m";
        EXPECT_NE(Render(screen).find(expected), std::string::npos) << fore << "/" << back << "/" << blink;
      }
    }
  }
}

TEST_F(TerminalRendererTest, GlyphsAreUtf8OrThePlainAsciiStandIns) {
  Screen screen;
  const std::string_view codes("\xc9\xcd\xbb\xb3\xc4\x1a" "A", 7);
  Write(screen, 1, 1, codes, 0x07);
  struct Case {
    GlyphMode mode;
    std::u32string expected;
  } cases[] = {{GlyphMode::Utf8, U"╔═╗│─→A"}, {GlyphMode::Ascii, U"+=+|->A"}};
  for (const Case& c : cases) {
    renderer.SetGlyphMode(c.mode);
    VirtualTerminal terminal(80, 25);
    terminal.Feed(Render(screen));
    EXPECT_EQ(terminal.RowGlyphs(1).substr(0, 7), c.expected);
  }
}

TEST_F(TerminalRendererTest, NoCodeReachesTheTerminalAsAControlCharacter) {
  Screen screen;
  for (int index = 0; index < kScreenColumns * kScreenRows; ++index)
    screen.cells[static_cast<std::size_t>(index)] = Cell{static_cast<std::uint8_t>(index & 0xff), 0x07};
  for (GlyphMode mode : {GlyphMode::Utf8, GlyphMode::Ascii}) {
    renderer.SetGlyphMode(mode);
    const std::string frame = Render(screen);
    // Outside the renderer's own ESC [ ... sequences, every byte is printable.
    for (std::size_t at = 0; at < frame.size(); ++at) {
      const auto byte = static_cast<unsigned char>(frame[at]);
      if (byte == 0x1b) {
        ASSERT_EQ(frame[at + 1], '[') << at;
        at += 2;
        while (at < frame.size() && (frame[at] == '?' || frame[at] == ';' || (frame[at] >= '0' && frame[at] <= '9'))) ++at;
        ASSERT_TRUE(at < frame.size() && std::isalpha(static_cast<unsigned char>(frame[at]))) << at;
        continue;
      }
      ASSERT_GE(byte, 0x20) << at;
      ASSERT_NE(byte, 0x7f) << at;
      if (mode == GlyphMode::Ascii) {
        ASSERT_LT(byte, 0x80) << at;
      }
    }
    // The virtual terminal also rejects C1 controls in the UTF-8 form and counts one glyph a cell.
    VirtualTerminal terminal(80, 25);
    terminal.Feed(frame);
    EXPECT_EQ(terminal.Glyphs(), kScreenColumns * kScreenRows);
  }
}

TEST_F(TerminalRendererTest, OnTwentyFourRowsTheBottomRowIsLeftOut) {
  Screen screen = BusyScreen();
  screen.cursorRow = 25;
  VirtualTerminal terminal(80, 24);
  terminal.Feed(Render(screen, {80, 24}));
  ExpectShows(terminal, screen, 24);
  EXPECT_EQ(terminal.Glyphs(), kScreenColumns * 24);
  EXPECT_FALSE(terminal.CursorVisible()) << "the cursor's row is not on the terminal";
  for (int row : terminal.MovedToRows()) EXPECT_LE(row, 24);

  screen.At(3, 25).code = '!';
  EXPECT_EQ(Render(screen, {80, 24}), "") << "a change on the missing row sends nothing";
  screen.cursorRow = 24;
  terminal.Feed(Render(screen, {80, 24}));
  EXPECT_TRUE(terminal.CursorVisible());
  EXPECT_EQ(terminal.CursorRow(), 24);
}

TEST_F(TerminalRendererTest, ATooSmallTerminalShowsANoticeUntilItIsLargeEnough) {
  const Screen screen = BusyScreen();
  {
    VirtualTerminal terminal(60, 20, U'#');
    terminal.Feed(Render(screen, {60, 20}));
    auto row = [&](int r) { return terminal.RowGlyphs(r); };
    EXPECT_EQ(row(1), U"The terminal is too small." + std::u32string(34, U' '));
    EXPECT_EQ(row(2), U"It needs at least 80 x 24," + std::u32string(34, U' '));
    EXPECT_EQ(row(3), U"and is now 60 x 20." + std::u32string(41, U' '));
    EXPECT_EQ(row(4), U"Please make it larger." + std::u32string(38, U' '));
    EXPECT_EQ(row(5), std::u32string(60, U' '));
    EXPECT_FALSE(terminal.CursorVisible());
    EXPECT_EQ(Render(screen, {60, 20}), "") << "the notice is drawn once";
  }
  {
    VirtualTerminal terminal(79, 2);  // lines are cut to what fits: nothing wraps or scrolls
    terminal.Feed(Render(screen, {79, 2}));
    EXPECT_EQ(terminal.RowGlyphs(1).substr(0, 26), U"The terminal is too small.");
    EXPECT_EQ(terminal.RowGlyphs(2).substr(0, 26), U"It needs at least 80 x 24,");
    VirtualTerminal narrow(10, 24);
    narrow.Feed(Render(screen, {10, 24}));
    EXPECT_EQ(narrow.RowGlyphs(3), U"and is now");
  }
  VirtualTerminal terminal(80, 25, U'#');
  terminal.Feed(Render(screen, {80, 25}));
  ExpectShows(terminal, screen, 25);
  EXPECT_EQ(terminal.Clears(), 1);
}

TEST_F(TerminalRendererTest, AfterInvalidateEverythingIsRedrawn) {
  const Screen screen = BusyScreen();
  Render(screen);
  renderer.Invalidate();
  VirtualTerminal terminal(80, 25, U'#');
  terminal.Feed(Render(screen));
  ExpectShows(terminal, screen, 25);
  EXPECT_EQ(terminal.Clears(), 1);
  EXPECT_EQ(terminal.Glyphs(), kScreenColumns * kScreenRows);
  // A new size is a resize too, even when nobody said so.
  VirtualTerminal wider(100, 30, U'#');
  wider.Feed(Render(screen, {100, 30}));
  ExpectShows(wider, screen, 25);
}

TEST_F(TerminalRendererTest, FinishHandsBackDefaultColoursCursorAndWrap) {
  Screen screen;
  screen.cursorColumn = 1;
  screen.cursorRow = 25;
  screen.cursorVisible = false;
  Render(screen, {80, 24});
  out.Clear();
  renderer.Finish(screen, {80, 24}, out);
  EXPECT_EQ(out.View(), "\x1b[0m\x1b[24;1H\x1b[?25h\x1b[?7h");
  out.Clear();
  renderer.Finish(screen, {80, 25}, out);
  EXPECT_EQ(out.View(), "\x1b[0m\x1b[25;1H\x1b[?25h\x1b[?7h") << "nothing assumed from before";

  Render(screen, {40, 10});
  out.Clear();
  renderer.Finish(screen, {40, 10}, out);
  EXPECT_EQ(out.View(), "\x1b[0m\x1b[2J\x1b[1;1H\x1b[?25h\x1b[?7h") << "the notice does not outlive the program";
}

TEST_F(TerminalRendererTest, FinishAtRowPutsTheCursorAtTheStartOfTheScreensLastRow) {
  EXPECT_EQ(TerminalRenderer::BottomRow({80, 25}), 25);
  EXPECT_EQ(TerminalRenderer::BottomRow({80, 24}), 24);
  EXPECT_EQ(TerminalRenderer::BottomRow({132, 50}), 25) << "the screen's last row, not the terminal's";
  Screen screen;
  screen.cursorColumn = 52;
  screen.cursorRow = 10;
  Render(screen, {80, 24});
  out.Clear();
  renderer.FinishAtRow(TerminalRenderer::BottomRow({80, 24}), out);
  EXPECT_EQ(out.View(), "\x1b[0m\x1b[24;1H\x1b[?25h\x1b[?7h");

  Render(screen, {40, 10});
  out.Clear();
  renderer.FinishAtRow(TerminalRenderer::BottomRow({40, 10}), out);
  EXPECT_EQ(out.View(), "\x1b[0m\x1b[2J\x1b[1;1H\x1b[?25h\x1b[?7h") << "the notice cleared, as by Finish";
}

}  // namespace
}  // namespace kestrun
