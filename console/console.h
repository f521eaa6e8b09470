#pragma once
// The text console: one window, cursor and attribute over the in-memory screen, the keyboard,
// the line editor, tone and pauses. Positions are 1-based (column, row); window positions count
// from the window's top-left cell.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "console/console_backend.h"
#include "console/screen.h"

namespace kestrun {

constexpr int kTypedLineMax = 126;

// What the line editor read: how many characters, and whether Enter ended the line or one of the
// extended keys its caller named.
struct TypedLine {
  int length = 0;
  bool endedByExtendedKey = false;
  int scanCode = 0;  // of the extended key that ended the line
};

class Console {
 public:
  explicit constexpr Console(ConsoleBackend& backend) : backend_(backend) {}

  void SetWindow(int left, int top, int right, int bottom);
  void MoveTo(int column, int row);
  void ClearWindow();
  void ClearToEndOfLine();
  void SetTextColour(int colour);
  void SetBackColour(int colour);
  void WriteText(std::string_view text);
  void WriteChar(std::uint8_t code);
  void WriteBlanks(int count);
  // `count` copies of `code`, each written as WriteChar writes it.
  void WriteRepeated(std::uint8_t code, int count);
  // `left`, `count` copies of `fill`, then `right`: exactly WriteChar(left), WriteRepeated(fill,
  // count), WriteChar(right), in one store of the cells where they fit in the row (a frame's row).
  void WriteFramed(std::uint8_t left, std::uint8_t fill, int count, std::uint8_t right);
  // The same run on each of window rows `firstRow` to `lastRow`, each from the window's first
  // column: exactly MoveTo(1, row) and WriteFramed for each row, the first row's cells copied to
  // the others where the run fits (a frame's sides).
  void WriteFramedRows(int firstRow, int lastRow, std::uint8_t left, std::uint8_t fill, int count, std::uint8_t right);
  // Like WriteText, but every code shows as its glyph: 7, 8, 10 and 13 too, which are not acted on.
  void WriteGlyphs(std::string_view text);

  int NextKey();
  // Drops what was typed ahead of the key just read (see ConsoleBackend::DiscardTypeAhead).
  void DiscardTypeAhead() { backend_.DiscardTypeAhead(); }
  // Reads one echoed line into `line` (at most `capacity` characters, and never more than
  // kTypedLineMax). Keys that would go past `capacity` are refused. Enter ends the line with a line
  // end echoed; an extended key whose scan code is in `endingScanCodes` ends it with nothing
  // echoed; every other extended key is ignored.
  TypedLine ReadTypedLine(char* line, int capacity = kTypedLineMax, std::span<const int> endingScanCodes = {});

  void StartTone(int hertz);
  void StopTone();
  void PauseMs(int milliseconds);
  void SetCursorVisible(bool on);
  void SetBreakChecking(bool on);

  // Where the cursor is, in window positions.
  int CursorColumn() const { return screen_.cursorColumn - left_ + 1; }
  int CursorRow() const { return screen_.cursorRow - top_ + 1; }
  std::uint8_t CurrentAttribute() const { return attribute_; }
  const Screen& GetScreen() const { return screen_; }
  Screen& GetScreen() { return screen_; }
  // Hand the screen to the backend now (used at the end of the program).
  void Present() { backend_.Present(screen_); }

 private:
  void WriteGlyph(std::uint8_t code);
  // Glyphs into the cells from the cursor on, a row's stretch at a time, wrapping and scrolling
  // as WriteGlyph does: `codes` gives the code of each, or `fill` is every one's.
  void PutGlyphs(const char* codes, std::size_t count);
  void PutCopies(std::uint8_t fill, std::size_t count);
  template <typename Store>
  void PutRun(std::size_t count, Store store);
  void AdvanceLine();
  void ScrollWindowUp();
  int WindowWidth() const { return right_ - left_ + 1; }

  ConsoleBackend& backend_;
  Screen screen_{};
  int left_ = 1, top_ = 1, right_ = kScreenColumns, bottom_ = kScreenRows;
  std::uint8_t attribute_ = 0x07;
  // The line editor's template: what the last line held, which Ctrl-D and Ctrl-F bring back.
  char held_[kTypedLineMax] = {};
  int heldLength_ = 0;
};

}  // namespace kestrun
