// The console's operations on the in-memory screen.
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/scripted_backend.h"

namespace kestrun {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  ScriptedBackend backend;
  Console console{backend};
  const Screen& screen() { return console.GetScreen(); }
  std::string Row(int row, int from, int to) { return RowText(screen(), row, from, to); }
};

TEST_F(ConsoleTest, StartsWithGreyOnBlackAndTheCursorAtTheTopLeft) {
  EXPECT_EQ(console.CurrentAttribute(), 0x07);
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(console.CursorRow(), 1);
}

TEST_F(ConsoleTest, InvalidWindowsAreIgnored) {
  console.SetWindow(10, 5, 20, 8);
  console.MoveTo(3, 2);
  struct Case {
    int left, top, right, bottom;
  } cases[] = {{0, 1, 80, 25}, {1, 0, 80, 25}, {1, 1, 81, 25}, {1, 1, 80, 26}, {21, 5, 20, 8}, {10, 9, 20, 8}};
  for (const Case& c : cases) {
    console.SetWindow(c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(screen().cursorColumn, 12) << c.left << "," << c.top << "," << c.right << "," << c.bottom;
    EXPECT_EQ(screen().cursorRow, 6);
  }
  console.SetWindow(5, 5, 5, 5);  // a one-cell window is valid
  EXPECT_EQ(screen().cursorColumn, 5);
  EXPECT_EQ(screen().cursorRow, 5);
}

TEST_F(ConsoleTest, MoveToOutsideTheWindowLeavesTheCursor) {
  console.SetWindow(10, 5, 20, 8);  // 11 columns, 4 rows
  console.MoveTo(11, 4);
  EXPECT_EQ(screen().cursorColumn, 20);
  EXPECT_EQ(screen().cursorRow, 8);
  for (auto [column, row] : {std::pair{0, 1}, {12, 1}, {1, 0}, {1, 5}}) {
    console.MoveTo(column, row);
    EXPECT_EQ(console.CursorColumn(), 11);
    EXPECT_EQ(console.CursorRow(), 4);
  }
}

TEST_F(ConsoleTest, WritingTheLastColumnWrapsAtOnceAndTheBottomRowScrolls) {
  console.SetWindow(3, 2, 6, 3);  // 4 columns, 2 rows
  console.SetBackColour(4);
  console.WriteText("ABCD");
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(console.CursorRow(), 2);
  console.WriteText("EFGHIJ");  // fills row 2, scrolls, starts the new row 2
  EXPECT_EQ(Row(2, 2, 7), " EFGH ");
  EXPECT_EQ(Row(3, 2, 7), " IJ   ");
  EXPECT_EQ(Attribute::Back(screen().At(6, 3).attribute), 4);  // the new row is blank in the current colours
  EXPECT_EQ(console.CursorColumn(), 3);
  EXPECT_EQ(Row(1, 1, 8), std::string(8, ' '));  // nothing outside the window moved
}

TEST_F(ConsoleTest, ControlCharactersMoveTheCursorAndRingTheBell) {
  console.SetWindow(5, 1, 20, 3);
  console.WriteText("AB\rC\nD\b\b\bE\a");
  EXPECT_EQ(Row(1, 5, 7), "CB ");
  EXPECT_EQ(Row(2, 5, 7), "ED ");  // BS stops at the window's edge and erases nothing
  ASSERT_EQ(backend.SoundCount(), 1u);
  EXPECT_EQ(backend.SoundAt(0).hertz, -1);
  console.MoveTo(1, 3);
  console.WriteText("\n");  // LF on the last row scrolls
  EXPECT_EQ(Row(1, 5, 7), "ED ");
}

// Text goes into the cells a row's stretch at a time, and frames and blanks a run at a time; each
// gives what writing its codes one by one with WriteChar gives, wherever a run starts, wraps,
// scrolls or meets a control code.
TEST_F(ConsoleTest, RunsWriteAsTheirCodesOneByOne) {
  struct Window {
    int left, top, right, bottom, column, row;
  } windows[] = {{1, 1, 80, 25, 75, 24}, {3, 2, 6, 3, 2, 2}, {10, 5, 40, 7, 1, 1}, {1, 1, 80, 25, 1, 1}};
  const std::string texts[] = {
      "",
      "plain",
      std::string(200, 'x'),
      "AB\rC\nD\b\b\bE\aF",
      "\n\n\n\n",
      std::string(37, 'y') + "\r\n" + std::string(90, 'z') + "\a\b",
      "\x01\x1B\xC4\xFF\x0E\x06",
      std::string(20, 'a') + "\r" + std::string(20, 'b') + "\b" + std::string(9, 'c'),  // each code alone in 8
  };
  const std::uint8_t codes[] = {' ', 196, 'q', 7, 8, 10, 13};
  for (const Window& w : windows) {
    const auto check = [&](const auto& inRuns, const auto& oneByOne, const std::string& what) {
      ScriptedBackend runsBackend, codesBackend;
      Console runs{runsBackend}, single{codesBackend};
      for (Console* c : {&runs, &single}) {
        c->SetBackColour(1);
        c->WriteText("XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX");
        c->SetWindow(w.left, w.top, w.right, w.bottom);
        c->SetTextColour(14);
        c->MoveTo(w.column, w.row);
      }
      inRuns(runs);
      oneByOne(single);
      const Screen& a = runs.GetScreen();
      const Screen& b = single.GetScreen();
      EXPECT_TRUE(a.cells == b.cells) << what << " in window " << w.left << "," << w.top;
      EXPECT_EQ(a.cursorColumn, b.cursorColumn) << what;
      EXPECT_EQ(a.cursorRow, b.cursorRow) << what;
      EXPECT_EQ(runsBackend.SoundCount(), codesBackend.SoundCount()) << what;
    };
    for (const std::string& text : texts)
      check([&](Console& c) { c.WriteText(text); },
            [&](Console& c) {
              for (char ch : text) c.WriteChar(static_cast<std::uint8_t>(ch));
            },
            "text of " + std::to_string(text.size()));
    for (std::uint8_t code : codes)
      for (int count : {-1, 0, 1, 3, 4, 74, 81, 170}) {
        check([&](Console& c) { c.WriteRepeated(code, count); },
              [&](Console& c) {
                for (int i = 0; i < count; ++i) c.WriteChar(code);
              },
              std::to_string(count) + " of " + std::to_string(code));
        for (std::uint8_t edge : {std::uint8_t{186}, std::uint8_t{7}, std::uint8_t{13}})
          check([&](Console& c) { c.WriteFramed(edge, code, count, 187); },
                [&](Console& c) {
                  c.WriteChar(edge);
                  c.WriteRepeated(code, count);
                  c.WriteChar(187);
                },
                "framed " + std::to_string(count) + " of " + std::to_string(code) + " after " + std::to_string(edge));
        for (int rows : {1, 2, 3, 30})
          check([&](Console& c) { c.WriteFramedRows(2, rows, 186, code, count, 187); },
                [&](Console& c) {
                  for (int row = 2; row <= rows; ++row) {
                    c.MoveTo(1, row);
                    c.WriteFramed(186, code, count, 187);
                  }
                },
                "rows 2 to " + std::to_string(rows) + " framing " + std::to_string(count) + " of " + std::to_string(code));
        if (code == ' ')
          check([&](Console& c) { c.WriteBlanks(count); },
                [&](Console& c) {
                  for (int i = 0; i < count; ++i) c.WriteChar(' ');
                },
                std::to_string(count) + " blanks");
      }
  }
}

TEST_F(ConsoleTest, GlyphsShowControlCodesAndWrapLikeText) {
  console.SetWindow(1, 1, 4, 2);
  console.WriteGlyphs(std::string("\a\b\n\rXY", 6));
  EXPECT_EQ(backend.SoundCount(), 0u);
  const std::uint8_t shown[] = {7, 8, 10, 13};
  for (int column = 1; column <= 4; ++column) EXPECT_EQ(screen().At(column, 1).code, shown[column - 1]) << column;
  EXPECT_EQ(Row(2, 1, 4), "XY  ");
  EXPECT_EQ(console.CursorColumn(), 3);
  EXPECT_EQ(console.CursorRow(), 2);
}

TEST_F(ConsoleTest, ColourNumbersFollowTheTextModeRules) {
  struct Case {
    int fore, back, attribute;
  } cases[] = {{15, 9, 0x1F}, {1, 15, 0x71}, {14, 4, 0x4E}, {16 + 4, 0, 0x84}, {31, 8, 0x8F}, {7, 0, 0x07}};
  for (const Case& c : cases) {
    console.SetTextColour(c.fore);
    console.SetBackColour(c.back);
    EXPECT_EQ(console.CurrentAttribute(), c.attribute) << c.fore << " on " << c.back;
  }
}

TEST_F(ConsoleTest, ClearingUsesTheCurrentAttributeInsideTheWindowOnly) {
  console.WriteText("XXXXXXXXXX");
  console.SetWindow(3, 1, 6, 2);
  console.SetBackColour(1);
  console.MoveTo(2, 1);
  console.ClearToEndOfLine();
  EXPECT_EQ(Row(1, 1, 10), "XXX   XXXX");
  EXPECT_EQ(console.CursorColumn(), 2);
  console.WriteText("Q");
  console.ClearWindow();
  EXPECT_EQ(Row(1, 1, 10), "XX    XXXX");
  EXPECT_EQ(RowBackground(screen(), 2).substr(0, 8), "00111100");
  EXPECT_EQ(console.CursorColumn(), 1);
  console.WriteBlanks(-3);
  EXPECT_EQ(console.CursorColumn(), 1);
}

TEST_F(ConsoleTest, NextKeyPresentsTheScreenFirst) {
  backend.QueueKeys({0, 59});
  console.WriteText("Z");
  EXPECT_EQ(console.NextKey(), 0);
  EXPECT_EQ(backend.Presented().At(1, 1).code, 'Z');
  EXPECT_EQ(console.NextKey(), 59);
  EXPECT_THROW(console.NextKey(), ScriptExhausted);
}

TEST_F(ConsoleTest, TonesPausesAndCursorVisibility) {
  console.StartTone(18);
  console.StartTone(1300);
  console.PauseMs(35);
  console.PauseMs(0);
  console.StopTone();
  ASSERT_EQ(backend.SoundCount(), 2u);
  EXPECT_EQ(backend.SoundAt(0).hertz, 1300);
  EXPECT_EQ(backend.SoundAt(1).hertz, 0);
  EXPECT_EQ(backend.SoundAt(1).atMs, 35);
  console.SetCursorVisible(false);
  EXPECT_FALSE(screen().cursorVisible);
  console.SetBreakChecking(false);
  EXPECT_FALSE(backend.BreakChecking());
}

class LineEditorTest : public ConsoleTest {
 protected:
  std::string Read(int capacity = kTypedLineMax) {
    char line[kTypedLineMax];
    const int length = console.ReadTypedLine(line, capacity).length;
    return std::string(line, static_cast<std::size_t>(length));
  }
};

TEST_F(LineEditorTest, KeysEditTheLine) {
  struct Case {
    const char* name;
    std::string keys;
    std::string line;
    std::string echo;
  } cases[] = {
      {"plain", "abc\r", "abc", "abc   "},
      {"backspace", "abc\b\bd\r", "ad", "ad    "},
      {"ctrl-s erases too", "abc\x13\r", "ab", "ab    "},
      {"escape erases all", "abc\x1b" "de\r", "de", "de    "},
      {"ctrl-a erases all", "abc\x01x\r", "x", "x     "},
      {"backspace on empty", "\b\ba\r", "a", "a     "},
      {"ctrl-d brings back one", "abcd\b\b\b\x04\r", "ab", "ab    "},
      {"ctrl-f brings back all", "abcd\x1b\x06\r", "abcd", "abcd  "},
      {"ignored keys", "a\t\x02\x03" "b\r", "ab", "ab    "},
      {"codes above 127", "\xe9\xff\r", "\xe9\xff", "\xce\x98\xc2\xa0    "},
  };
  for (const Case& c : cases) {
    ScriptedBackend fresh;
    Console editor(fresh);
    fresh.QueueText(c.keys);
    char line[kTypedLineMax];
    const TypedLine typed = editor.ReadTypedLine(line, kTypedLineMax);
    EXPECT_FALSE(typed.endedByExtendedKey) << c.name;
    const int length = typed.length;
    EXPECT_EQ(std::string(line, static_cast<std::size_t>(length)), c.line) << c.name;
    EXPECT_EQ(RowText(editor.GetScreen(), 1, 1, 6), c.echo) << c.name;
    EXPECT_EQ(editor.CursorRow(), 2) << c.name << ": Enter echoes a line end";
    EXPECT_EQ(editor.CursorColumn(), 1) << c.name;
  }
}

TEST_F(LineEditorTest, ExtendedKeysAreIgnoredWithTheirScanCodes) {
  backend.QueueKeys({'a', 0, 59, 0, 75, 'b', 13});  // F1 and Left: scan codes 59 ';' and 75 'K'
  EXPECT_EQ(Read(), "ab");
}

TEST_F(LineEditorTest, AnExtendedKeyTheCallerNamesEndsTheLineWithoutALineEnd) {
  const int endingKeys[] = {59};  // F1
  backend.QueueKeys({'a', ';', 0, 75, 'b', 0, 59});  // ';' has F1's code but is a character
  char line[kTypedLineMax];
  const TypedLine typed = console.ReadTypedLine(line, kTypedLineMax, endingKeys);
  EXPECT_TRUE(typed.endedByExtendedKey);
  EXPECT_EQ(typed.scanCode, 59);
  EXPECT_EQ(std::string(line, static_cast<std::size_t>(typed.length)), "a;b");
  EXPECT_EQ(RowText(screen(), 1, 1, 4), "a;b ");
  EXPECT_EQ(console.CursorRow(), 1);  // nothing echoed for the key that ended it
  EXPECT_EQ(console.CursorColumn(), 4);

  backend.QueueKeys({'x', 13});  // Enter still ends a line; what F1 left is held as usual
  backend.QueueKeys({0x06, 13});
  EXPECT_EQ(Read(), "x");
  EXPECT_EQ(Read(), "x;b");
}

TEST_F(LineEditorTest, HeldCharactersComeBackFromThePreviousLine) {
  backend.QueueText("hello\r\x04\x04\r\x06\r");
  EXPECT_EQ(Read(), "hello");
  EXPECT_EQ(Read(), "he");
  EXPECT_EQ(Read(), "hello");  // the previous line's rest is still held
}

TEST_F(LineEditorTest, AShorterLineLeavesTheRestOfALongerOneHeld) {
  backend.QueueText("gaithersburg\rnew york\raustin\r\x06\r");
  Read();
  Read();
  EXPECT_EQ(Read(), "austin");
  EXPECT_EQ(Read(), "austinrkburg");
}

TEST_F(LineEditorTest, AtMost126CharactersAreStored) {
  backend.QueueText(std::string(130, 'x') + "\r");
  EXPECT_EQ(Read(), std::string(126, 'x'));
}

TEST_F(LineEditorTest, ACapacityRefusesFurtherKeysAndErasingCrossesTheWrap) {
  console.SetWindow(52, 10, 75, 18);  // 24 columns
  console.WriteText(std::string(24, ' ') + std::string(24, '^'));
  console.MoveTo(1, 1);
  backend.QueueText(std::string(24, 'a') + "bc");
  backend.QueueKeys({8, 'z', 0x06, 13});
  EXPECT_EQ(Read(24), std::string(23, 'a') + "z");
  EXPECT_EQ(RowText(screen(), 10, 52, 75), std::string(23, 'a') + "z");
  EXPECT_EQ(RowText(screen(), 11, 52, 75), std::string(24, '^'));  // the row below is never written
}

TEST_F(LineEditorTest, ErasingTheWindowsLastCellDoesNotScroll) {
  console.SetWindow(1, 1, 3, 1);  // 3 columns, 1 row
  backend.QueueText("abc\b\r");
  EXPECT_EQ(Read(), "ab");
}

}  // namespace
}  // namespace kestrun
