// The renderer over real terminals' terminfo entries (compiled copies in tests/terminfo/): every
// entry shows exactly the screens the plain cell diff shows, random partial frames never leave
// the terminal different from the screen, and the shorter ways are taken where they are shorter.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/terminal_renderer.h"
#include "console/terminfo_file.h"
#include "tests/virtual_terminal.h"

namespace kestrun {
namespace {

using testing::VirtualTerminal;

constexpr int kForeSgr[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
constexpr int kBackSgr[8] = {40, 44, 42, 46, 41, 45, 43, 47};

const std::string kFixtures = std::string(KESTRUN_SOURCE_DIR) + "/tests/terminfo";

struct Entry {
  const char* name;  // nullptr: no entry at all
  bool bce;
};
const Entry kEntries[] = {{"xterm-256color", true}, {"screen-256color", false}, {"tmux-256color", false},
                          {"linux", true},          {"vt220", false},           {"xterm-nobce", false},
                          {nullptr, false}};

TerminalCapabilities Capabilities(const Entry& entry) {
  TerminalCapabilities caps;
  if (entry.name != nullptr) {
    EXPECT_TRUE(LoadTerminalCapabilities(entry.name, {kFixtures.c_str(), nullptr, nullptr, false}, caps)) << entry.name;
  }
  return caps;
}

std::string Name(const Entry& entry) { return entry.name != nullptr ? entry.name : "no entry"; }
void PrintTo(const Entry& entry, std::ostream* os) { *os << Name(entry); }

// Whether the terminal shows `screen`: every glyph, and the colours that can be seen (a blank
// shows only its background). The first difference, or empty.
std::string Difference(const VirtualTerminal& terminal, const Screen& screen) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = screen.At(column, row);
      const auto& shown = terminal.At(column, row);
      const bool blank = Cp437CodePoint(cell.code) == U' ';
      if (shown.glyph != Cp437CodePoint(cell.code) || shown.back != kBackSgr[Attribute::Back(cell.attribute)] ||
          (!blank && (shown.fore != kForeSgr[Attribute::Fore(cell.attribute)] ||
                      shown.blink != Attribute::Blink(cell.attribute))))
        return "cell " + std::to_string(column) + "," + std::to_string(row);
    }
  }
  if (screen.cursorVisible != terminal.CursorVisible()) return "cursor visibility";
  if (screen.cursorVisible && (terminal.CursorColumn() != screen.cursorColumn || terminal.CursorRow() != screen.cursorRow))
    return "cursor position";
  return "";
}

void Write(Screen& screen, int column, int row, std::string_view text, std::uint8_t attribute) {
  for (char ch : text) screen.At(column++, row) = Cell{static_cast<std::uint8_t>(ch), attribute};
}

void Fill(Screen& screen, int left, int top, int right, int bottom, Cell cell) {
  for (int row = top; row <= bottom; ++row)
    for (int column = left; column <= right; ++column) screen.At(column, row) = cell;
}

// Screens like the program's: a blue menu screen, a framed list that pages and moves by one
// entry, a box opening over it, back to the menu, and the cleared screen at the end.
std::vector<Screen> ProgramLikeScreens() {
  std::vector<Screen> screens;
  Screen screen;
  Fill(screen, 1, 1, 80, 25, Cell{' ', 0x1f});
  Write(screen, 24, 1, "KESTRUN  (Version 2.00)   2/01/90", 0x1e);
  Write(screen, 3, 2, " AreaCodes  US/AreaCode  NonUS/AreaCode  Countries  Quit ", 0x1f);
  Write(screen, 4, 2, "AreaCodes", 0x71);
  screen.cursorVisible = false;
  screens.push_back(screen);

  auto list = [&](int first) {
    Fill(screen, 5, 5, 54, 24, Cell{' ', 0x1f});
    screen.At(5, 5) = Cell{201, 0x1f};
    Fill(screen, 6, 5, 53, 5, Cell{205, 0x1f});
    screen.At(54, 5) = Cell{187, 0x1f};
    for (int row = 6; row <= 23; ++row) screen.At(5, row) = screen.At(54, row) = Cell{186, 0x1f};
    screen.At(5, 24) = Cell{200, 0x1f};
    Fill(screen, 6, 24, 53, 24, Cell{205, 0x1f});
    screen.At(54, 24) = Cell{188, 0x1f};
    for (int entry = 0; entry < 16; ++entry) {
      const std::string code = std::to_string(201 + first + entry);
      Write(screen, 8, 7 + entry, code + "   NJ  Place number " + code + "        ", 0x1f);
    }
    screen.At(6, 7) = Cell{26, 0x1e};
  };
  list(0);
  screens.push_back(screen);
  list(16);  // PgDn
  screens.push_back(screen);
  list(17);  // Down: every entry one row up
  screens.push_back(screen);
  list(16);  // Up: one row down
  screens.push_back(screen);
  Fill(screen, 20, 10, 60, 14, Cell{' ', 0x4f});  // a red box over the list
  Write(screen, 22, 12, "Input: AREACODE (NNN)", 0x4e);
  screen.cursorVisible = true;
  screen.cursorColumn = 44;
  screen.cursorRow = 12;
  screens.push_back(screen);
  screen.cursorVisible = false;
  Fill(screen, 1, 3, 80, 25, Cell{' ', 0x1f});  // back to the menu
  screens.push_back(screen);
  Fill(screen, 1, 1, 80, 25, Cell{' ', 0x07});  // the screen left at the end
  screen.cursorVisible = true;
  screen.cursorColumn = screen.cursorRow = 1;
  screens.push_back(screen);
  return screens;
}

class RendererEntryTest : public ::testing::TestWithParam<Entry> {
 protected:
  std::string Render(TerminalRenderer& renderer, const Screen& screen) {
    out.Clear();
    renderer.Render(screen, {}, out);
    EXPECT_FALSE(out.Overflowed());
    return std::string(out.View());
  }
  // `frames` frames from `screen` on, each after `change`, and after every one the terminal shows
  // the screen.
  void ExpectEveryFrameShown(Screen screen, std::uint32_t seed, int frames, void (*change)(Screen&, std::mt19937&));
  ByteBuffer<TerminalRenderer::kMaxFrameBytes> out;
};

TEST_P(RendererEntryTest, ShowsEveryScreenAsThePlainCellDiffDoes) {
  const Entry& entry = GetParam();
  TerminalRenderer plain, withEntry;
  withEntry.SetCapabilities(Capabilities(entry));
  VirtualTerminal plainTerminal(80, 25, U'#'), entryTerminal(80, 25, U'#', entry.bce);
  std::size_t plainBytes = 0, entryBytes = 0;
  int frame = 0;
  for (const Screen& screen : ProgramLikeScreens()) {
    const std::string before = Render(plain, screen), after = Render(withEntry, screen);
    plainBytes += before.size();
    entryBytes += after.size();
    plainTerminal.Feed(before);
    entryTerminal.Feed(after);
    ASSERT_EQ(Difference(plainTerminal, screen), "") << "plain, frame " << frame;
    ASSERT_EQ(Difference(entryTerminal, screen), "") << Name(entry) << ", frame " << frame;
    ++frame;
  }
  EXPECT_LE(entryBytes, plainBytes) << Name(entry);
  if (entry.name != nullptr) {
    EXPECT_LT(entryBytes, plainBytes) << Name(entry) << ": rows moved at least";
  }
}

// Random partial changes to `screen`: runs of text, blank runs, whole-screen fills, blocks of
// rows moved by one, the cursor moved, shown and hidden.
void ChangeAtRandom(Screen& screen, std::mt19937& random) {
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const std::uint8_t palette[] = {0x1f, 0x1e, 0x17, 0x71, 0x4f, 0x07, 0x70, 0x9f, 0x2a, 0x1f};
  auto attribute = [&]() {
    return pick(0, 3) == 0 ? static_cast<std::uint8_t>(pick(0, 255)) : palette[pick(0, 9)];
  };
  for (int change = pick(1, 6); change > 0; --change) {
    const int column = pick(1, 80), row = pick(1, 25);
    switch (pick(0, 9)) {
      case 0:
        if (pick(0, 5) == 0) Fill(screen, 1, 1, 80, 25, Cell{' ', attribute()});
        break;
      case 1: {  // a block of rows moves by one, as a list does
        const int top = pick(1, 22), bottom = pick(top + 2, 25);
        if (pick(0, 1) == 0) {
          for (int r = top; r < bottom; ++r)
            for (int c = 1; c <= 80; ++c) screen.At(c, r) = screen.At(c, r + 1);
        } else {
          for (int r = bottom; r > top; --r)
            for (int c = 1; c <= 80; ++c) screen.At(c, r) = screen.At(c, r - 1);
        }
        break;
      }
      case 2:
      case 3:
        Fill(screen, column, row, std::min(80, column + pick(0, 40)), row, Cell{' ', attribute()});
        break;
      case 4:
        Fill(screen, column, row, std::min(80, column + pick(0, 20)),
             row, Cell{static_cast<std::uint8_t>(pick(0, 3) == 0 ? pick(0, 255) : "=-x "[pick(0, 3)]), attribute()});
        break;
      case 5:
        screen.cursorColumn = column, screen.cursorRow = row, screen.cursorVisible = pick(0, 2) != 0;
        break;
      default: {
        const std::uint8_t colours = attribute();
        for (int c = column; c <= std::min(80, column + pick(0, 12)); ++c)
          screen.At(c, row) = Cell{static_cast<std::uint8_t>(pick(0, 4) == 0 ? pick(0, 255) : pick('a', 'z')), colours};
      }
    }
  }
}

// Rows of a listing rewritten in part: words in one colour with single and double blanks between
// them, so that glyph runs take text, blanks between words, repeats and unchanged cells between
// changed ones at every column.
void ChangeListingAtRandom(Screen& screen, std::mt19937& random) {
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const char* const kWords[] = {"210", "214", "TX", "NJ", "San", "Antonio", "Dallas,", "Fort", "Worth", "aaaa", "xx", "=", "ab"};
  for (int change = pick(1, 8); change > 0; --change) {
    const int row = pick(1, 25);
    const std::uint8_t colours = pick(0, 5) == 0 ? std::uint8_t{0x1e} : std::uint8_t{0x1f};
    int column = pick(1, 60);
    if (pick(0, 3) == 0) {
      // A few letters of a row changed, the rest kept.
      for (int count = pick(1, 5); count > 0; --count) screen.At(pick(1, 80), row).code = static_cast<std::uint8_t>(pick('a', 'z'));
      continue;
    }
    for (int words = pick(1, 8); words > 0 && column <= 80; --words) {
      const std::string_view word = kWords[pick(0, static_cast<int>(std::size(kWords)) - 1)];
      for (char ch : word)
        if (column <= 80) screen.At(column++, row) = Cell{static_cast<std::uint8_t>(ch), colours};
      for (int blanks = pick(0, 2); blanks > 0 && column <= 80; --blanks) screen.At(column++, row) = Cell{' ', colours};
    }
    if (pick(0, 2) == 0) Fill(screen, column, row, std::min(80, column + pick(0, 30)), row, Cell{' ', 0x1f});
  }
}

void RendererEntryTest::ExpectEveryFrameShown(Screen screen, std::uint32_t seed, int frames,
                                              void (*change)(Screen&, std::mt19937&)) {
  const Entry& entry = GetParam();
  TerminalRenderer renderer;
  renderer.SetCapabilities(Capabilities(entry));
  VirtualTerminal terminal(80, 25, U'#', entry.bce);
  std::mt19937 random(seed);
  for (int frame = 0; frame < frames; ++frame) {
    change(screen, random);
    terminal.Feed(Render(renderer, screen));
    ASSERT_EQ(Difference(terminal, screen), "") << Name(entry) << ", frame " << frame;
  }
}

TEST_P(RendererEntryTest, RandomPartialFramesLeaveTheTerminalShowingTheScreen) {
  ExpectEveryFrameShown(Screen{}, 20261224, 600, ChangeAtRandom);
}

TEST_P(RendererEntryTest, RandomListingFramesLeaveTheTerminalShowingTheScreen) {
  Screen screen;
  Fill(screen, 1, 1, 80, 25, Cell{' ', 0x1f});
  ExpectEveryFrameShown(screen, 1224, 300, ChangeListingAtRandom);
}

// Scratch room the renderer leaves unwritten when it is made (the copies a frame drawn another way
// is weighed in, the changes kept per row) is written before it is read: a renderer made over the
// leftovers of one that drew the same frames, or over bytes of a fixed pattern, sends frame for
// frame what one made over cleared memory sends.
TEST_P(RendererEntryTest, ARendererMadeOverLeftoverBytesSendsWhatOneMadeOverClearedBytesSends) {
  struct alignas(TerminalRenderer) Room {
    unsigned char bytes[sizeof(TerminalRenderer)];
  };
  const TerminalCapabilities capabilities = Capabilities(GetParam());
  const auto cleared = std::make_unique<Room>(), leftover = std::make_unique<Room>();
  const auto frames = [&](TerminalRenderer& renderer, std::vector<std::string>& sent) {
    renderer.SetCapabilities(capabilities);
    Screen screen;
    std::mt19937 random(4417);
    for (int frame = 0; frame < 400; ++frame) {
      if (frame % 2 == 0) {
        ChangeAtRandom(screen, random);
      } else {
        ChangeListingAtRandom(screen, random);
      }
      sent.push_back(Render(renderer, screen));
    }
    renderer.~TerminalRenderer();
  };
  std::fill(std::begin(cleared->bytes), std::end(cleared->bytes), 0x00);
  std::vector<std::string> expected, used;
  frames(*new (cleared->bytes) TerminalRenderer, expected);
  // -1: what the pass before left.
  for (const int pattern : {0xa5, -1, 0xff, -1}) {
    if (pattern >= 0) std::fill(std::begin(leftover->bytes), std::end(leftover->bytes), static_cast<unsigned char>(pattern));
    used.clear();
    frames(*new (leftover->bytes) TerminalRenderer, used);
    ASSERT_EQ(used.size(), expected.size());
    for (std::size_t frame = 0; frame < expected.size(); ++frame)
      ASSERT_EQ(used[frame], expected[frame]) << Name(GetParam()) << ", pattern " << pattern << ", frame " << frame;
  }
}

// What the weighing keeps of each row shown is what the row's cells give, whichever way each
// frame went: the plain diff, a clear, rows moved, a candidate drawn and thrown away, the
// terminal's size changed (24 rows, wider, too small for anything but the notice), the glyphs
// switched, everything forgotten.
TEST_P(RendererEntryTest, WhatTheWeighingKeepsOfARowIsWhatItsCellsGive) {
  const Entry& entry = GetParam();
  TerminalRenderer renderer;
  renderer.SetCapabilities(Capabilities(entry));
  std::mt19937 random(1224);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const TerminalSize sizes[] = {{80, 25}, {80, 25}, {80, 25}, {80, 24}, {100, 30}, {60, 20}};
  TerminalSize size{};
  Screen screen;
  for (int frame = 0; frame < 1500; ++frame) {
    ChangeAtRandom(screen, random);
    // Blanks recoloured in their own background look as they did where they were erased, and
    // rows moving over them still move, but their weights differ.
    if (pick(0, 1) == 0) {
      const int column = pick(1, 80), row = pick(1, 25);
      const std::uint8_t back = screen.At(column, row).attribute & 0x70;
      Fill(screen, column, row, std::min(80, column + pick(0, 40)), row,
           Cell{static_cast<std::uint8_t>(pick(0, 1) == 0 ? ' ' : 0), static_cast<std::uint8_t>(back | pick(0, 15))});
    }
    if (pick(0, 40) == 0) size = sizes[pick(0, 5)];
    if (pick(0, 150) == 0) renderer.SetGlyphMode(pick(0, 1) == 0 ? GlyphMode::Ascii : GlyphMode::Utf8);
    if (pick(0, 150) == 0) renderer.Invalidate();
    out.Clear();
    renderer.Render(screen, pick(0, 30) == 0 ? sizes[pick(0, 5)] : size, out);
    ASSERT_TRUE(renderer.WeighingKeptHolds()) << Name(entry) << ", frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(Entries, RendererEntryTest, ::testing::ValuesIn(kEntries), [](const auto& test) {
  std::string name = test.param.name != nullptr ? test.param.name : "NoEntry";
  for (char& ch : name)
    if (ch == '-') ch = '_';
  return name;
});

class RendererWaysTest : public ::testing::Test {
 protected:
  void Use(const char* term) {
    renderer.SetCapabilities(Capabilities(Entry{term, false}));
  }
  std::string Render(const Screen& screen) {
    out.Clear();
    renderer.Render(screen, {}, out);
    return std::string(out.View());
  }
  // Every row full of text, drawn on `terminal` under xterm-256color; returned, the same screen
  // with rows `from` down blank on grey but for the last `keptBelow`, whose column 40 changes.
  Screen TextBlankedFrom(VirtualTerminal& terminal, int from, int keptBelow) {
    Screen screen;
    for (int row = 1; row <= 25; ++row) Write(screen, 1, row, std::string(80, static_cast<char>('a' + row)), 0x1f);
    screen.cursorVisible = false;
    Use("xterm-256color");
    renderer.Invalidate();
    terminal.Feed(Render(screen));
    Fill(screen, 1, from, 80, 25 - keptBelow, Cell{' ', 0x70});
    for (int row = 26 - keptBelow; row <= 25; ++row) screen.At(40, row) = Cell{'#', 0x1e};
    return screen;
  }
  TerminalRenderer renderer;
  ByteBuffer<TerminalRenderer::kMaxFrameBytes> out;
};

TEST_F(RendererWaysTest, TheFirstFrameClearsInTheBackgroundMostBlanksHave) {
  Use("xterm-256color");
  Screen screen;
  Fill(screen, 1, 1, 80, 25, Cell{' ', 0x1f});
  Write(screen, 3, 2, "Hi", 0x1e);
  screen.cursorVisible = false;
  EXPECT_EQ(Render(screen), "\x1b[?25l\x1b[?7l\x1b(B\x1b[m\x1b[97m\x1b[44m\x1b[H\x1b[2J\x1b[2;3H\x1b[93mHi");
  Use("tmux-256color");  // no bce: cleared in the default colours, every cell written
  const std::string frame = Render(screen);
  EXPECT_TRUE(frame.starts_with("\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J\x1b[1;1H")) << frame;
  EXPECT_GT(frame.size(), 2000u);
}

TEST_F(RendererWaysTest, TheFirstFrameClearsInTheAttributeOfMostBlanksWhereverTheyAre) {
  // Runs of every length, so that blanks sit in groups of one attribute and in groups of several;
  // code 0 is a blank too; a tie goes to the lowest attribute.
  constexpr int kAnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::mt19937 random(7);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int trial = 0; trial < 40; ++trial) {
    Screen screen;
    screen.cursorVisible = false;
    const std::uint8_t palette[3] = {static_cast<std::uint8_t>(pick(0, 0x7f)), static_cast<std::uint8_t>(pick(0, 0x7f)),
                                     static_cast<std::uint8_t>(pick(0, 0x7f))};
    for (int at = 0; at < 80 * 25;) {
      const std::uint8_t attribute = palette[pick(0, 2)];
      for (int end = std::min(80 * 25, at + pick(1, trial < 20 ? 5 : 30)); at < end; ++at) {
        const int kind = pick(0, 3);
        screen.At(at % 80 + 1, at / 80 + 1) = Cell{static_cast<std::uint8_t>(kind == 0 ? 'x' : kind == 1 ? 0 : ' '), attribute};
      }
    }
    std::array<int, 256> blanks{};
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column)
        if (screen.At(column, row).code == ' ' || screen.At(column, row).code == 0) ++blanks[screen.At(column, row).attribute];
    const int most = static_cast<int>(std::max_element(blanks.begin(), blanks.end()) - blanks.begin());
    const int fore = kAnsiOfDos[most & 7], back = kAnsiOfDos[(most >> 4) & 7];
    const std::string colours = ((most & 8) ? "\x1b[9" : "\x1b[3") + std::to_string(fore) + "m\x1b[4" + std::to_string(back) + "m";
    Use("xterm-256color");
    renderer.Invalidate();
    EXPECT_TRUE(Render(screen).starts_with("\x1b[?25l\x1b[?7l\x1b(B\x1b[m" + colours + "\x1b[H\x1b[2J")) << trial;
  }
}

TEST_F(RendererWaysTest, BlankRunsAreErasedOnlyWhereErasingKeepsTheColour) {
  Screen screen;
  Fill(screen, 1, 1, 80, 25, Cell{' ', 0x1f});
  Write(screen, 1, 5, std::string(80, 'x'), 0x1f);
  for (const char* term : {"xterm-256color", "xterm-nobce"}) {
    Use(term);
    Render(screen);
    Screen next = screen;
    Fill(next, 11, 5, 40, 5, Cell{' ', 0x1f});  // thirty blanks inside the row
    Fill(next, 61, 5, 80, 5, Cell{' ', 0x1f});  // twenty at its end
    const std::string frame = Render(next);
    if (std::string(term) == "xterm-256color") {
      EXPECT_EQ(frame, "\x1b[?25l\x1b[5;11H\x1b[30X\x1b[50C\x1b[K\x1b[1;1H\x1b[?25h");
    } else {
      // The same blanks repeated: rep writes them in the colours sent, erasing would not.
      EXPECT_EQ(frame, "\x1b[?25l\x1b[5;11H \x1b[29b\x1b[20C \x1b[19b\x1b[1;1H\x1b[?25h");
    }
    renderer.Invalidate();
  }
}

TEST_F(RendererWaysTest, ALowerPartBlankedInAnotherColourIsClearedFromItsFirstRow) {
  // Every row full of text; from a row down all turns blank on grey, but for a little text or
  // for the last rows, which keep their text but one cell; one changed cell on some rows above.
  // Clearing from that row takes fewer bytes than erasing the rows one by one (a kept row costs
  // more after a clear, but the many blank rows make up for it); the rows above are drawn cell by
  // cell.
  struct Case {
    int from;
    std::vector<int> touchedAbove;
    int keptBelow;
  };
  const Case kCases[] = {{2, {}, 0}, {9, {1, 4}, 0}, {13, {3, 11, 12}, 0}, {22, {2, 20}, 0}, {3, {}, 1}, {4, {2}, 1}};
  for (const Case& test : kCases) {
    VirtualTerminal terminal(80, 25, ' ', true);
    Screen next = TextBlankedFrom(terminal, test.from, test.keptBelow);
    if (test.keptBelow == 0) Write(next, 30, 25, "press a key", 0x70);
    for (int row : test.touchedAbove) next.At(40, row) = Cell{'#', 0x1e};
    const std::string frame = Render(next);
    const std::string move = "\x1b[" + std::to_string(test.from) + ";1H";
    const std::size_t clear = frame.find("\x1b[J");
    ASSERT_NE(clear, std::string::npos) << test.from << ": " << ::testing::PrintToString(frame);
    EXPECT_EQ(frame.rfind(move, clear), frame.rfind("H", clear) - move.size() + 1) << test.from << ": " << ::testing::PrintToString(frame);
    EXPECT_EQ(frame.find("\x1b[K"), std::string::npos) << test.from;
    terminal.Feed(frame);
    EXPECT_EQ(Difference(terminal, next), "") << test.from;
  }
}

TEST_F(RendererWaysTest, RowsBlankedAboveKeptTextAreErasedWhereAClearWouldWriteMore) {
  // As above, but a few rows blank above several kept rows of text: erasing each blank row takes
  // a move and an erase, fewer bytes than writing the kept rows again after a clear.
  struct Case {
    int from;
    int keptBelow;
  };
  for (const Case& test : {Case{19, 3}, Case{15, 4}, Case{20, 5}}) {
    VirtualTerminal terminal(80, 25, ' ', true);
    const Screen next = TextBlankedFrom(terminal, test.from, test.keptBelow);
    const std::string frame = Render(next);
    EXPECT_EQ(frame.find("\x1b[J"), std::string::npos) << test.from << ": " << ::testing::PrintToString(frame);
    // Each blank row a move, the grey once and an erase; each kept row a move and its cell.
    EXPECT_LE(frame.size(), static_cast<std::size_t>(12 * (26 - test.keptBelow - test.from) + 12 * test.keptBelow + 12)) << test.from;
    terminal.Feed(frame);
    EXPECT_EQ(Difference(terminal, next), "") << test.from;
  }
}

TEST_F(RendererWaysTest, AListMovingByOneRowIsMovedWithDeleteAndInsertLine) {
  Use("tmux-256color");
  Screen screen;
  Fill(screen, 1, 1, 80, 25, Cell{' ', 0x1f});
  for (int row = 5; row <= 20; ++row) Write(screen, 5, row, "entry " + std::to_string(row) + " of the list", 0x1f);
  Render(screen);
  Screen next = screen;
  for (int row = 5; row < 20; ++row)
    for (int column = 1; column <= 80; ++column) next.At(column, row) = screen.At(column, row + 1);
  Write(next, 5, 20, "entry 21 of the list", 0x1f);
  VirtualTerminal terminal(80, 25);
  renderer.Invalidate();
  terminal.Feed(Render(screen));
  const std::string frame = Render(next);
  EXPECT_EQ(frame.find("\x1b[5;1H\x1b[M"), 6u) << frame;
  EXPECT_NE(frame.find("\x1b[20;1H\x1b[L"), std::string::npos) << frame;
  // The new row is written whole: without bce the inserted line is in the default colours.
  EXPECT_LT(frame.size(), 130u) << ::testing::PrintToString(frame);
  terminal.Feed(frame);
  EXPECT_EQ(Difference(terminal, next), "");
}

TEST_F(RendererWaysTest, OfTwoListsMovingTheLongerIsMovedAndOfTwoAlikeTheOneMovingUp) {
  // A list at the top moving up by one and one lower down moving down by one.
  struct Case {
    int upRows, downRows;
    bool movesUp;
  };
  const Case kCases[] = {{7, 5, true}, {5, 7, false}, {6, 6, true}, {3, 8, false}};
  constexpr int kUpTop = 3, kDownTop = 13;
  auto entry = [](const char* list, int number) {
    return std::string(list) + " entry " + std::to_string(number) + std::string(50, static_cast<char>('a' + number % 26));
  };
  for (const Case& test : kCases) {
    Use("tmux-256color");
    renderer.Invalidate();
    Screen screen;
    Fill(screen, 1, 1, 80, 25, Cell{' ', 0x1f});
    screen.cursorVisible = false;
    for (int at = 0; at < test.upRows; ++at) Write(screen, 3, kUpTop + at, entry("upper", at), 0x1f);
    for (int at = 0; at < test.downRows; ++at) Write(screen, 3, kDownTop + at, entry("lower", at + 1), 0x1f);
    VirtualTerminal terminal(80, 25);
    terminal.Feed(Render(screen));
    Screen next = screen;
    for (int at = 0; at < test.upRows; ++at) Write(next, 3, kUpTop + at, entry("upper", at + 1), 0x1f);
    for (int at = 0; at < test.downRows; ++at) Write(next, 3, kDownTop + at, entry("lower", at), 0x1f);
    const std::string frame = Render(next);
    const int deleted = test.movesUp ? kUpTop : kDownTop + test.downRows - 1;
    const int inserted = test.movesUp ? kUpTop + test.upRows - 1 : kDownTop;
    const std::string cases = std::to_string(test.upRows) + " and " + std::to_string(test.downRows) + ": ";
    EXPECT_NE(frame.find("\x1b[" + std::to_string(deleted) + ";1H\x1b[M"), std::string::npos) << cases << ::testing::PrintToString(frame);
    EXPECT_NE(frame.find("\x1b[" + std::to_string(inserted) + ";1H\x1b[L"), std::string::npos) << cases << ::testing::PrintToString(frame);
    EXPECT_EQ(frame.find("\x1b[M"), frame.rfind("\x1b[M")) << cases << "one block moved";
    terminal.Feed(frame);
    EXPECT_EQ(Difference(terminal, next), "") << cases;
  }
}

TEST_F(RendererWaysTest, ColoursComeFromTheEntrysOwnStrings) {
  Screen screen;
  Write(screen, 1, 1, "a", 0x14);  // red on blue
  Write(screen, 2, 1, "b", 0x1c);  // light red on blue
  Use("linux");
  std::string frame = Render(screen);
  // setaf 1 and setab 4 as linux writes them; light red is beyond its eight colours.
  EXPECT_TRUE(frame.starts_with("\x1b[?25l\x1b[?7l\x1b[m\x0f\x1b[37m\x1b[40m\x1b[H\x1b[J")) << frame;
  EXPECT_NE(frame.find("\x1b[31m\x1b[44ma\x1b[0;91;44mb"), std::string::npos) << frame;
  Use("vt220");  // no colours in the entry: ANSI as before
  frame = Render(screen);
  EXPECT_NE(frame.find("\x1b[0;31;44ma\x1b[0;91;44mb"), std::string::npos) << frame;
}

}  // namespace
}  // namespace kestrun
