#include "console/terminal_renderer.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "console/cp437.h"
#include "console/fixed_text.h"

namespace kestrun {

namespace {

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kWrapOff = "\x1b[?7l";
constexpr std::string_view kWrapOn = "\x1b[?7h";
constexpr std::string_view kResetAttributes = "\x1b[0m";
constexpr std::string_view kClearTerminal = "\x1b[2J";

// The text-mode colour numbers count blue, green, red as bits 0, 1, 2; ANSI counts red, green,
// blue. The same colour by name: black, blue, green, cyan, red, magenta, brown, light grey.
constexpr int kAnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int Digits(int value) { return value >= 100 ? 3 : value >= 10 ? 2 : 1; }

// The bytes of "ESC[row;columnH".
int MoveLength(int column, int row) { return 2 + Digits(row) + 1 + Digits(column) + 1; }

// Printable ASCII is its own glyph in both modes, and most of every screen.
bool PlainAscii(std::uint8_t code) { return code >= 0x20 && code < 0x7f; }

int GlyphLength(std::uint8_t code, GlyphMode mode) {
  if (PlainAscii(code) || mode == GlyphMode::Ascii) return 1;
  return static_cast<int>(Cp437Utf8(code).size());
}

bool RowUnchanged(const Screen& screen, const Screen& shown, int row) {
  static_assert(sizeof(Cell) == 2, "cells compare as bytes");
  const Cell* first = &screen.At(1, row);
  return std::memcmp(first, &shown.At(1, row), sizeof(Cell) * kScreenColumns) == 0;
}

bool TooSmall(TerminalSize size) { return size.columns < kMinimumColumns || size.rows < kMinimumRows; }

void AppendNumber(FixedText<kScreenColumns>& line, int value) {
  char digits[12];
  int count = 0;
  if (value < 0) value = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && count < 12);
  while (count > 0) line.Append(digits[--count]);
}

}  // namespace

void TerminalRenderer::SetGlyphMode(GlyphMode mode) {
  mode_ = mode;
  Invalidate();
}

void TerminalRenderer::Invalidate() {
  frontValid_ = false;
  sentAttribute_ = -1;
  cursorColumn_ = cursorRow_ = 0;
  cursorState_ = CursorState::Unknown;
}

void TerminalRenderer::Render(const Screen& screen, TerminalSize size, ByteWriter& out) {
  if (size != frontSize_) {
    frontSize_ = size;
    Invalidate();
  }
  if (TooSmall(size)) {
    if (!frontValid_ || !noticeShown_) RenderNotice(size, out);
    return;
  }
  if (noticeShown_) {
    noticeShown_ = false;
    Invalidate();
  }

  const int rowsShown = std::min(kScreenRows, size.rows);
  const bool everything = !frontValid_;
  if (everything) {
    // The terminal may hold anything: the shell's output, another size's layout. Start blank.
    HideCursor(out);
    out.Put(kWrapOff);  // writing the last column must never scroll the terminal
    out.Put(kResetAttributes);
    out.Put(kClearTerminal);
    sentAttribute_ = -1;
  }
  for (int row = 1; row <= rowsShown; ++row) {
    if (!everything && RowUnchanged(screen, front_, row)) continue;
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = screen.At(column, row);
      Cell& shown = front_.At(column, row);
      if (!everything && cell == shown) continue;
      HideCursor(out);
      if (column != cursorColumn_ || row != cursorRow_) {
        BridgeGap(screen, column, row, out);
        MoveCursor(column, row, out);
      }
      SendAttribute(cell.attribute, out);
      PutGlyph(cell.code, out);
      shown = cell;
      // With auto-wrap off the cursor stays on the last column of the terminal, which need not
      // be column 80; the next run moves it explicitly.
      cursorColumn_ = column < kScreenColumns ? column + 1 : 0;
    }
  }
  frontValid_ = true;
  PlaceCursor(screen, rowsShown, out);
}

void TerminalRenderer::RenderNotice(TerminalSize size, ByteWriter& out) {
  HideCursor(out);
  out.Put(kResetAttributes);
  out.Put(kClearTerminal);
  Invalidate();
  cursorState_ = CursorState::Hidden;

  FixedText<kScreenColumns> lines[4];
  lines[0].Assign("The terminal is too small.");
  lines[1].Assign("It needs at least ");
  AppendNumber(lines[1], kMinimumColumns);
  lines[1].Append(" x ");
  AppendNumber(lines[1], kMinimumRows);
  lines[1].Append(',');
  lines[2].Assign("and is now ");
  AppendNumber(lines[2], size.columns);
  lines[2].Append(" x ");
  AppendNumber(lines[2], size.rows);
  lines[2].Append('.');
  lines[3].Assign("Please make it larger.");
  // Each line is cut to the terminal's width so that nothing wraps or scrolls.
  const int width = std::max(size.columns, 0);
  for (int index = 0; index < 4 && index < size.rows; ++index) {
    MoveCursor(1, index + 1, out);
    out.Put(lines[index].View().substr(0, static_cast<std::size_t>(width)));
  }
  cursorColumn_ = cursorRow_ = 0;
  noticeShown_ = true;
  frontValid_ = true;
}

void TerminalRenderer::Finish(const Screen& screen, TerminalSize size, ByteWriter& out) {
  out.Put(kResetAttributes);
  sentAttribute_ = -1;
  cursorColumn_ = cursorRow_ = 0;
  if (noticeShown_) {
    // The notice means nothing once the program has ended.
    out.Put(kClearTerminal);
    MoveCursor(1, 1, out);
  } else {
    const int rowsShown = std::clamp(size.rows, 1, kScreenRows);
    MoveCursor(std::clamp(screen.cursorColumn, 1, kScreenColumns), std::clamp(screen.cursorRow, 1, rowsShown), out);
  }
  out.Put(kShowCursor);
  out.Put(kWrapOn);
  cursorState_ = CursorState::Shown;
}

void TerminalRenderer::PlaceCursor(const Screen& screen, int rowsShown, ByteWriter& out) {
  const int column = std::clamp(screen.cursorColumn, 1, kScreenColumns);
  const int row = std::clamp(screen.cursorRow, 1, kScreenRows);
  if (!screen.cursorVisible || row > rowsShown) {
    HideCursor(out);
    return;
  }
  MoveCursor(column, row, out);
  if (cursorState_ != CursorState::Shown) {
    out.Put(kShowCursor);
    cursorState_ = CursorState::Shown;
  }
}

void TerminalRenderer::BridgeGap(const Screen& screen, int column, int row, ByteWriter& out) {
  if (row != cursorRow_ || cursorColumn_ == 0 || cursorColumn_ >= column) return;
  // The cells between are unchanged: writing them again in the colours already sent is a move
  // too, and for a short gap a cheaper one.
  const int budget = MoveLength(column, row);
  int length = 0;
  for (int between = cursorColumn_; between < column; ++between) {
    const Cell& cell = screen.At(between, row);
    if (cell.attribute != sentAttribute_) return;
    length += GlyphLength(cell.code, mode_);
    if (length >= budget) return;
  }
  for (int between = cursorColumn_; between < column; ++between) PutGlyph(screen.At(between, row).code, out);
  cursorColumn_ = column;
}

void TerminalRenderer::HideCursor(ByteWriter& out) {
  if (cursorState_ == CursorState::Hidden) return;
  out.Put(kHideCursor);
  cursorState_ = CursorState::Hidden;
}

void TerminalRenderer::MoveCursor(int column, int row, ByteWriter& out) {
  if (column == cursorColumn_ && row == cursorRow_) return;
  out.Put("\x1b[");
  out.PutNumber(row);
  out.Put(';');
  out.PutNumber(column);
  out.Put('H');
  cursorColumn_ = column;
  cursorRow_ = row;
}

void TerminalRenderer::SendAttribute(std::uint8_t attribute, ByteWriter& out) {
  if (attribute == sentAttribute_) return;
  const int fore = Attribute::Fore(attribute);
  out.Put("\x1b[0;");
  out.PutNumber((fore < 8 ? 30 : 90) + kAnsiOfDos[fore & 7]);
  out.Put(';');
  out.PutNumber(40 + kAnsiOfDos[Attribute::Back(attribute)]);
  if (Attribute::Blink(attribute)) out.Put(";5");
  out.Put('m');
  sentAttribute_ = attribute;
}

void TerminalRenderer::PutGlyph(std::uint8_t code, ByteWriter& out) {
  if (PlainAscii(code)) {
    out.Put(static_cast<char>(code));
  } else if (mode_ == GlyphMode::Utf8) {
    out.Put(Cp437Utf8(code));
  } else {
    out.Put(Cp437Ascii(code));
  }
}

}  // namespace kestrun
