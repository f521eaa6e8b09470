#include "console/console.h"

#include <algorithm>
#include <cstring>

#include "console/byte_words.h"
#include "console/key_codes.h"

namespace kestrun {

namespace {
// Control codes written to the screen.
constexpr std::uint8_t kBell = 7, kBackspace = 8, kLineFeed = 10, kCarriageReturn = 13;
using keys::kCtrlA, keys::kCtrlD, keys::kCtrlF, keys::kCtrlS, keys::kEnter, keys::kEscape;

int Modulo(int value, int divisor) { return ((value % divisor) + divisor) % divisor; }

// The codes WriteChar acts on rather than showing.
constexpr bool IsActedOn(std::uint8_t code) {
  constexpr unsigned kActedOn = 1u << kBell | 1u << kBackspace | 1u << kLineFeed | 1u << kCarriageReturn;
  return code < 16 && ((kActedOn >> code) & 1u) != 0;
}

// `count` copies of `cell` from `cells` on, four cells a store (the compiler leaves a plain loop
// over this two-byte type a store a cell): a frame row's inside is filled this way. The last
// four cells of a longer run are stored once more over the ones before them rather than one by one.
void FillCells(Cell* cells, std::size_t count, Cell cell) {
  constexpr std::size_t kPerWord = sizeof(std::uint64_t) / sizeof(Cell);
  if (count < kPerWord) {
    for (std::size_t at = 0; at < count; ++at) cells[at] = cell;
    return;
  }
  Cell four[kPerWord];
  for (Cell& each : four) each = cell;
  const std::uint64_t word = words::Load(four);
  std::size_t at = 0;
  for (; at + 2 * kPerWord <= count; at += 2 * kPerWord) {
    words::Store(cells + at, word);
    words::Store(cells + at + kPerWord, word);
  }
  if (at + kPerWord <= count) {
    words::Store(cells + at, word);
    at += kPerWord;
  }
  if (at < count) words::Store(cells + count - kPerWord, word);
}

// The first code from `at` on that WriteChar acts on, or `end`. Eight codes at a time are first
// tested for one below 14 (the highest acted on): text seldom holds one.
const char* FindActedOn(const char* at, const char* end) {
  for (; end - at >= 8; at += 8) {
    if (!words::HoldsByteBelow(words::Load(at), kCarriageReturn + 1)) continue;
    for (int i = 0; i < 8; ++i)
      if (IsActedOn(static_cast<std::uint8_t>(at[i]))) return at + i;
  }
  while (at < end && !IsActedOn(static_cast<std::uint8_t>(*at))) ++at;
  return at;
}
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
  const Cell blank{' ', attribute_};
  const int width = WindowWidth();
  for (int row = top_; row <= bottom_; ++row) std::fill_n(&screen_.At(left_, row), width, blank);
  screen_.cursorColumn = left_;
  screen_.cursorRow = top_;
}

void Console::ClearToEndOfLine() {
  if (screen_.cursorColumn > right_) return;
  std::fill_n(&screen_.At(screen_.cursorColumn, screen_.cursorRow), right_ - screen_.cursorColumn + 1,
              Cell{' ', attribute_});
}

void Console::SetTextColour(int colour) {
  attribute_ = Attribute::Make(Modulo(colour, 16), Attribute::Back(attribute_), colour >= 16);
}

void Console::SetBackColour(int colour) {
  attribute_ = Attribute::Make(Attribute::Fore(attribute_), Modulo(colour, 8), Attribute::Blink(attribute_));
}

void Console::WriteText(std::string_view text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end) {
    // The plain characters up to the next control code go in as glyphs, a row's stretch at a
    // time: the list view writes a page this way on every key.
    const char* const run = FindActedOn(at, end);
    PutGlyphs(at, static_cast<std::size_t>(run - at));
    if (run == end) return;
    WriteChar(static_cast<std::uint8_t>(*run));
    at = run + 1;
  }
}

void Console::WriteGlyphs(std::string_view text) { PutGlyphs(text.data(), text.size()); }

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

void Console::WriteFramed(std::uint8_t left, std::uint8_t fill, int count, std::uint8_t right) {
  const int column = screen_.cursorColumn;
  // The whole run ends left of the window's last column: nothing wraps, and the cursor only moves on.
  const bool fits = count >= 0 && count + 2 <= right_ - column;
  if (!fits || IsActedOn(left) || IsActedOn(fill) || IsActedOn(right)) {
    WriteChar(left);
    WriteRepeated(fill, count);
    WriteChar(right);
    return;
  }
  Cell* const cells = &screen_.At(column, screen_.cursorRow);
  const auto n = static_cast<std::size_t>(count);
  cells[0] = Cell{left, attribute_};
  FillCells(cells + 1, n, Cell{fill, attribute_});
  cells[n + 1] = Cell{right, attribute_};
  screen_.cursorColumn = column + count + 2;
}

void Console::WriteFramedRows(int firstRow, int lastRow, std::uint8_t left, std::uint8_t fill, int count,
                              std::uint8_t right) {
  const bool fits = firstRow >= 1 && lastRow <= bottom_ - top_ + 1 && count >= 0 && count + 2 <= right_ - left_ &&
                    !IsActedOn(left) && !IsActedOn(fill) && !IsActedOn(right);
  if (!fits || firstRow > lastRow) {
    for (int row = firstRow; row <= lastRow; ++row) {
      MoveTo(1, row);
      WriteFramed(left, fill, count, right);
    }
    return;
  }
  MoveTo(1, firstRow);
  WriteFramed(left, fill, count, right);
  const Cell* const first = &screen_.At(left_, top_ + firstRow - 1);
  const std::size_t bytes = static_cast<std::size_t>(count + 2) * sizeof(Cell);
  for (int row = firstRow + 1; row <= lastRow; ++row) std::memcpy(&screen_.At(left_, top_ + row - 1), first, bytes);
  screen_.cursorRow = top_ + lastRow - 1;
}

void Console::WriteBlanks(int count) { WriteRepeated(' ', count); }

void Console::WriteRepeated(std::uint8_t code, int count) {
  if (count <= 0) return;
  if (!IsActedOn(code)) {
    PutCopies(code, static_cast<std::size_t>(count));
    return;
  }
  for (int i = 0; i < count; ++i) WriteChar(code);
}

// `store(cells, from, n)` fills n cells from the run's position `from` on. A cursor right of the
// window's last column still takes one glyph before it wraps, as WriteGlyph has it.
template <typename Store>
void Console::PutRun(std::size_t count, Store store) {
  std::size_t from = 0;
  while (from < count) {
    const int column = screen_.cursorColumn;
    const std::size_t room = column <= right_ ? static_cast<std::size_t>(right_ - column + 1) : 1;
    const std::size_t n = std::min(count - from, room);
    store(&screen_.At(column, screen_.cursorRow), from, n);
    from += n;
    screen_.cursorColumn = column + static_cast<int>(n);
    if (screen_.cursorColumn > right_) {
      screen_.cursorColumn = left_;
      AdvanceLine();
    }
  }
}

void Console::PutGlyphs(const char* codes, std::size_t count) {
  const std::uint8_t attribute = attribute_;
  PutRun(count, [codes, attribute](Cell* cells, std::size_t from, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) cells[i] = Cell{static_cast<std::uint8_t>(codes[from + i]), attribute};
  });
}

void Console::PutCopies(std::uint8_t fill, std::size_t count) {
  const Cell cell{fill, attribute_};
  PutRun(count, [cell](Cell* cells, std::size_t, std::size_t n) { FillCells(cells, n, cell); });
}

void Console::AdvanceLine() {
  if (screen_.cursorRow < bottom_) {
    ++screen_.cursorRow;
  } else {
    ScrollWindowUp();
  }
}

void Console::ScrollWindowUp() {
  const int width = WindowWidth();
  for (int row = top_; row < bottom_; ++row) std::copy_n(&screen_.At(left_, row + 1), width, &screen_.At(left_, row));
  std::fill_n(&screen_.At(left_, bottom_), width, Cell{' ', attribute_});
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
