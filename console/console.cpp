#include "console/console.h"

#include <algorithm>

#include "console/key_codes.h"

namespace kestrun {

namespace {
// Control codes written to the screen.
constexpr std::uint8_t kBell = 7, kBackspace = 8, kLineFeed = 10, kCarriageReturn = 13;
using keys::kCtrlA, keys::kCtrlD, keys::kCtrlF, keys::kCtrlS, keys::kEnter, keys::kEscape;

int Modulo(int value, int divisor) { return ((value % divisor) + divisor) % divisor; }
}  // namespace

void Console::SetWindow(int left, int top, int right, int bottom) {
  if (left < 1 || left > right || right > kScreenColumns) return;
  if (top < 1 || top > bottom || bottom > kScreenRows) return;
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  screen_.cursorColumn = left;
  screen_.cursorRow = top;
}

void Console::MoveTo(int column, int row) {
  if (column < 1 || row < 1 || column > WindowWidth() || row > bottom_ - top_ + 1) return;
  screen_.cursorColumn = left_ + column - 1;
  screen_.cursorRow = top_ + row - 1;
}

void Console::ClearWindow() {
  for (int row = top_; row <= bottom_; ++row)
    for (int column = left_; column <= right_; ++column) screen_.At(column, row) = Cell{' ', attribute_};
  screen_.cursorColumn = left_;
  screen_.cursorRow = top_;
}

void Console::ClearToEndOfLine() {
  for (int column = screen_.cursorColumn; column <= right_; ++column)
    screen_.At(column, screen_.cursorRow) = Cell{' ', attribute_};
}

void Console::SetTextColour(int colour) {
  attribute_ = Attribute::Make(Modulo(colour, 16), Attribute::Back(attribute_), colour >= 16);
}

void Console::SetBackColour(int colour) {
  attribute_ = Attribute::Make(Attribute::Fore(attribute_), Modulo(colour, 8), Attribute::Blink(attribute_));
}

void Console::WriteText(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    // A stretch of plain characters that ends on the cursor's row goes straight into the cells:
    // a page of the list view is written this way on every key.
    Cell* cells = &screen_.At(screen_.cursorColumn, screen_.cursorRow);
    const auto room = static_cast<std::size_t>(std::max(0, right_ - screen_.cursorColumn));
    std::size_t count = 0;
    for (; at + count < text.size() && count < room; ++count) {
      const auto code = static_cast<std::uint8_t>(text[at + count]);
      if (code == kBell || code == kBackspace || code == kLineFeed || code == kCarriageReturn) break;
      cells[count] = Cell{code, attribute_};
    }
    screen_.cursorColumn += static_cast<int>(count);
    at += count;
    // A control code, or the window's last column with its move to the next row.
    if (at < text.size()) WriteChar(static_cast<std::uint8_t>(text[at++]));
  }
}

void Console::WriteGlyphs(std::string_view text) {
  for (char ch : text) WriteGlyph(static_cast<std::uint8_t>(ch));
}

void Console::WriteChar(std::uint8_t code) {
  switch (code) {
    case kBell:
      backend_.Bell();
      return;
    case kBackspace:
      if (screen_.cursorColumn > left_) --screen_.cursorColumn;
      return;
    case kLineFeed:
      AdvanceLine();
      return;
    case kCarriageReturn:
      screen_.cursorColumn = left_;
      return;
    default:
      WriteGlyph(code);
  }
}

void Console::WriteGlyph(std::uint8_t code) {
  screen_.At(screen_.cursorColumn, screen_.cursorRow) = Cell{code, attribute_};
  if (++screen_.cursorColumn > right_) {
    screen_.cursorColumn = left_;
    AdvanceLine();
  }
}

void Console::WriteBlanks(int count) {
  for (int i = 0; i < count; ++i) WriteChar(' ');
}

void Console::AdvanceLine() {
  if (screen_.cursorRow < bottom_) {
    ++screen_.cursorRow;
  } else {
    ScrollWindowUp();
  }
}

void Console::ScrollWindowUp() {
  for (int row = top_; row < bottom_; ++row)
    for (int column = left_; column <= right_; ++column) screen_.At(column, row) = screen_.At(column, row + 1);
  for (int column = left_; column <= right_; ++column) screen_.At(column, bottom_) = Cell{' ', attribute_};
}

int Console::NextKey() {
  backend_.Present(screen_);
  return backend_.ReadKeyCode();
}

TypedLine Console::ReadTypedLine(char* line, int capacity, std::span<const int> endingScanCodes) {
  capacity = std::clamp(capacity, 0, kTypedLineMax);
  int length = 0;
  // Erasing steps back over the last echoed character, across a wrapped row end if need be, and
  // blanks its cell without moving the cursor, so that erasing never scrolls the window.
  auto eraseOne = [&] {
    if (screen_.cursorColumn > left_) {
      --screen_.cursorColumn;
    } else if (screen_.cursorRow > top_) {
      --screen_.cursorRow;
      screen_.cursorColumn = right_;
    }
    screen_.At(screen_.cursorColumn, screen_.cursorRow) = Cell{' ', attribute_};
    --length;
  };
  auto bringBackOne = [&] {
    if (length >= heldLength_ || length >= capacity) return false;
    WriteChar(static_cast<std::uint8_t>(held_[length]));
    ++length;
    return true;
  };
  for (;;) {
    const int key = NextKey();
    if (key == keys::kExtended) {  // an extended key: its scan code is not a character
      const int scanCode = NextKey();
      if (std::find(endingScanCodes.begin(), endingScanCodes.end(), scanCode) != endingScanCodes.end()) {
        std::copy(held_, held_ + length, line);
        return TypedLine{length, true, scanCode};
      }
      continue;
    }
    if (key == kEnter) {
      WriteChar(kCarriageReturn);
      WriteChar(kLineFeed);
      std::copy(held_, held_ + length, line);
      return TypedLine{length, false, 0};
    }
    if (key == keys::kBackspace || key == kCtrlS) {
      if (length > 0) eraseOne();
    } else if (key == kEscape || key == kCtrlA) {
      while (length > 0) eraseOne();
    } else if (key == kCtrlD) {
      bringBackOne();
    } else if (key == kCtrlF) {
      while (bringBackOne()) {
      }
    } else if (key >= 32 && key <= 255 && length < capacity) {
      held_[length++] = static_cast<char>(key);
      heldLength_ = std::max(heldLength_, length);
      WriteChar(static_cast<std::uint8_t>(key));
    }
  }
}

void Console::StartTone(int hertz) {
  if (hertz > 18) backend_.StartTone(hertz);
}

void Console::StopTone() { backend_.StopTone(); }

void Console::PauseMs(int milliseconds) {
  if (milliseconds <= 0) return;
  backend_.Present(screen_);
  backend_.Pause(milliseconds);
}

void Console::SetCursorVisible(bool on) { screen_.cursorVisible = on; }

void Console::SetBreakChecking(bool on) { backend_.SetBreakChecking(on); }

}  // namespace kestrun
