#include "console/terminal_renderer.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "console/cp437.h"

namespace kestrun {

namespace {

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kWrapOff = "\x1b[?7l";
constexpr std::string_view kWrapOn = "\x1b[?7h";
constexpr std::string_view kResetAttributes = "\x1b[0m";
constexpr std::string_view kClearTerminal = "\x1b[2J";

// Printable ASCII is its own glyph in both modes, and most of every screen.
bool PlainAscii(std::uint8_t code) { return code >= 0x20 && code < 0x7f; }

// Code 0 shows as a blank too.
bool Blank(std::uint8_t code) { return code == ' ' || code == 0; }

// Whether a cell that holds `shown` already looks like `wanted`: the same glyph in the same
// colours, or, where the cell was erased rather than written, a blank on the same background (the
// terminal puts its own foreground there, unseen on a blank). A blank written is written in its
// own colours, so that the terminal's cells keep the screen's attributes wherever it wrote them.
bool LooksSame(const Cell& wanted, const Cell& shown, bool erased) {
  if (wanted == shown) return true;
  return erased && Blank(wanted.code) && Blank(shown.code) &&
         Attribute::Back(wanted.attribute) == Attribute::Back(shown.attribute);
}

// Whether `cell` comes out right written in the attribute last sent.
bool FitsSent(const Cell& cell, int sent) { return cell.attribute == sent; }

bool TooSmall(TerminalSize size) { return size.columns < kMinimumColumns || size.rows < kMinimumRows; }

const Cell* RowCells(const Screen& screen, int row) { return &screen.At(1, row); }

// Counts the blanks of rows fromRow..rowsShown by attribute into `counts` and returns the
// attribute most of them have (the lowest of a tie, 0 when there is no blank).
std::uint8_t MostBlanksAttribute(const Screen& screen, int fromRow, int rowsShown, std::array<int, 256>& counts) {
  for (int row = fromRow; row <= rowsShown; ++row)
    for (int column = 1; column <= kScreenColumns; ++column)
      if (Blank(screen.At(column, row).code)) ++counts[screen.At(column, row).attribute];
  return static_cast<std::uint8_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

}  // namespace

void TerminalRenderer::SetCapabilities(const TerminalCapabilities& capabilities) {
  dialect_.Set(capabilities);
  Invalidate();
}

void TerminalRenderer::SetGlyphMode(GlyphMode mode) {
  mode_ = mode;
  Invalidate();
}

void TerminalRenderer::Invalidate() {
  frontValid_ = false;
  shown_.attribute = -1;
  shown_.column = shown_.row = 0;
  shown_.cursor = CursorState::Unknown;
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
  fitsColumns_ = size.columns == kScreenColumns;
  fitsScreen_ = fitsColumns_ && size.rows <= kScreenRows;

  const int rowsShown = std::min(kScreenRows, size.rows);
  if (!frontValid_) {
    ClearFirstFrame(screen, rowsShown, out);
    RenderRows(screen, rowsShown, shown_, out);
    frontValid_ = true;
  } else {
    const std::size_t start = out.Length();
    // The others, found from what is shown before anything is drawn, are weighed against the
    // plain diff and sent where they come out shorter.
    // Rows that moved by one are seldom drawn shorter after a clear: that is not weighed then.
    const RowBlock block = MovedBlock(screen, rowsShown, shown_);
    const int clearFrom = block.direction == 0 ? ClearFromRow(screen, rowsShown, shown_) : 0;
    const bool weigh = clearFrom > 0 || block.direction != 0;
    if (weigh) before_ = shown_;
    RenderRows(screen, rowsShown, shown_, out);
    // They start with a clear, or two line moves: not worth it for a small change.
    if (weigh && out.Length() - start > kWorthWeighing) {
      for (int way = 0; way < 2; ++way) {
        if (way == 0 ? clearFrom == 0 : block.direction == 0) continue;
        candidateShown_ = before_;
        candidate_.Clear();
        const std::size_t best = out.Length() - start;
        const bool made = way == 0 ? ClearedFrame(screen, rowsShown, clearFrom, best, candidateShown_, candidate_)
                                   : ScrolledFrame(screen, rowsShown, size.rows, block, candidateShown_, candidate_);
        if (!made || candidate_.Overflowed() || candidate_.Length() >= best) continue;
        out.Truncate(start);
        out.Put(candidate_.View());
        shown_ = candidateShown_;
      }
    }
  }
  PlaceCursor(screen, rowsShown, out);
}

void TerminalRenderer::ClearFirstFrame(const Screen& screen, int rowsShown, ByteWriter& out) {
  // The terminal may hold anything: the shell's output, another size's layout. Start blank.
  HideCursor(shown_, out);
  out.Put(kWrapOff);  // writing the last column must never scroll the terminal
  if (dialect_.backColourErase && !dialect_.clear.Empty() && fitsScreen_) {
    // Cleared in the colours most blanks have, those blanks need nothing more.
    std::array<int, 256> counts{};
    const std::uint8_t most = MostBlanksAttribute(screen, 1, rowsShown, counts);
    shown_.attribute = -1;
    dialect_.SendAttribute(most, shown_.attribute, out);
    out.Put(dialect_.clear);
    shown_.column = shown_.row = 1;
    shown_.cells.fill(Cell{' ', most});
    shown_.erased.fill(true);
    shown_.rowKnown.fill(true);
    return;
  }
  out.Put(kResetAttributes);
  out.Put(kClearTerminal);
  shown_.attribute = -1;
  shown_.rowKnown.fill(false);
}

void TerminalRenderer::RenderRows(const Screen& screen, int rowsShown, Shown& shown, ByteWriter& out) const {
  for (int row = 1; row <= rowsShown; ++row) {
    RenderRow(screen, row, shown, out);
    shown.rowKnown[static_cast<std::size_t>(row - 1)] = true;
  }
}

bool TerminalRenderer::Shown::RowHolds(const Screen& screen, int screenRow, int shownRow) const {
  static_assert(sizeof(Cell) == 2, "cells compare as bytes");
  return std::memcmp(RowCells(screen, screenRow), &At(1, shownRow), sizeof(Cell) * kScreenColumns) == 0;
}

void TerminalRenderer::RenderRow(const Screen& screen, int row, Shown& shown, ByteWriter& out) const {
  const bool known = shown.rowKnown[static_cast<std::size_t>(row - 1)];
  if (known && shown.RowHolds(screen, row, row)) return;
  auto changed = [&](int column) {
    return !known || !LooksSame(screen.At(column, row), shown.At(column, row), shown.Erased(column, row));
  };
  auto nextChange = [&](int column) {
    while (column <= kScreenColumns && !changed(column)) ++column;
    return column;
  };

  for (int column = nextChange(1); column <= kScreenColumns; column = nextChange(column)) {
    HideCursor(shown, out);
    const Cell cell = screen.At(column, row);
    if (shown.column != column || shown.row != row) {
      BridgeGap(screen, column, row, shown, out);
      MoveCursor(column, row, shown, out);
    }
    if (Blank(cell.code)) {
      // A run of blanks on one background: written, erased or repeated, whichever is shortest
      // together with getting to the next change after it.
      const int back = Attribute::Back(cell.attribute);
      int end = column;
      while (end < kScreenColumns && Blank(screen.At(end + 1, row).code) &&
             Attribute::Back(screen.At(end + 1, row).attribute) == back)
        ++end;
      int last = end;
      while (last > column && !changed(last)) --last;
      const int count = last - column + 1;
      const int next = nextChange(end + 1);
      auto resume = [&](int from) {
        if (next > kScreenColumns || from == next) return 0;
        return dialect_.MoveLength(from > kScreenColumns ? 0 : from, row, next, row);
      };
      // Writing needs each blank's own colours, erasing only the background.
      auto colourLength = [&](std::uint8_t attribute, bool backOnly, int& sent) {
        ByteBuffer<4 * kMaxSequenceBytes + 16> bytes;
        if (backOnly) {
          dialect_.SendBackground(attribute, sent, bytes);
        } else {
          dialect_.SendAttribute(attribute, sent, bytes);
        }
        return static_cast<int>(bytes.Length());
      };
      enum class Way { Write, Erase, EraseLine, Repeat } way = Way::Write;
      int best = 0;
      bool oneAttribute = true;
      int writeSent = shown.attribute;
      for (int at = column; at <= last; ++at) {
        const Cell& blank = screen.At(at, row);
        best += colourLength(blank.attribute, false, writeSent) + GlyphLength(blank.code);
        oneAttribute = oneAttribute && blank.attribute == cell.attribute;
      }
      best += resume(last + 1);
      int eraseSent = shown.attribute;
      const int eraseColour = colourLength(cell.attribute, true, eraseSent);
      if (dialect_.backColourErase && dialect_.eraseChars) {
        const int erase = eraseColour + dialect_.EraseLength(count) + resume(column);
        if (erase < best) best = erase, way = Way::Erase;
      }
      if (dialect_.backColourErase && !dialect_.eraseLine.Empty() && fitsColumns_ && end == kScreenColumns) {
        const int erase = eraseColour + static_cast<int>(dialect_.eraseLine.Length());
        if (erase < best) best = erase, way = Way::EraseLine;
      }
      if (dialect_.repeat && oneAttribute && count >= 2 && cell.code == ' ') {
        int repeatSent = shown.attribute;
        const int repeat =
            colourLength(cell.attribute, false, repeatSent) + dialect_.RepeatLength(count) + resume(last + 1);
        if (repeat < best) best = repeat, way = Way::Repeat;
      }
      switch (way) {
        case Way::Write:
          for (int at = column; at <= last; ++at) {
            dialect_.SendAttribute(screen.At(at, row).attribute, shown.attribute, out);
            PutGlyph(screen.At(at, row).code, out);
            shown.At(at, row) = screen.At(at, row);
            shown.Erased(at, row) = false;
          }
          break;
        case Way::Repeat:
          dialect_.SendAttribute(cell.attribute, shown.attribute, out);
          dialect_.Put(TermString::RepeatChar, ' ', count, out);
          for (int at = column; at <= last; ++at) shown.At(at, row) = cell, shown.Erased(at, row) = false;
          break;
        case Way::Erase:
        case Way::EraseLine:
          dialect_.SendBackground(cell.attribute, shown.attribute, out);
          if (way == Way::Erase) {
            dialect_.Put(TermString::EraseChars, count, 0, out);
          } else {
            out.Put(dialect_.eraseLine);
            last = kScreenColumns;
          }
          for (int at = column; at <= last; ++at) {
            shown.At(at, row) = screen.At(at, row);
            shown.Erased(at, row) = true;
          }
          break;
      }
      const bool moved = way == Way::Write || way == Way::Repeat;
      // With auto-wrap off the cursor stays on the last column of the terminal, which need not
      // be column 80; the next run moves it explicitly.
      shown.column = !moved ? column : last < kScreenColumns ? last + 1 : 0;
      column = last + 1;
      continue;
    }

    dialect_.SendAttribute(cell.attribute, shown.attribute, out);
    // A run of one ASCII glyph in one colour is repeated where that is shorter.
    const bool single = PlainAscii(cell.code) || mode_ == GlyphMode::Ascii;
    int count = 1;
    if (dialect_.repeat && single) {
      int end = column;
      while (end < kScreenColumns && screen.At(end + 1, row) == cell) ++end;
      while (end > column && !changed(end)) --end;
      const int run = end - column + 1;
      if (run >= 3 && dialect_.RepeatLength(run) < run) count = run;
    }
    if (count > 1) {
      dialect_.Put(TermString::RepeatChar, PlainAscii(cell.code) ? cell.code : Cp437Ascii(cell.code), count, out);
    } else {
      PutGlyph(cell.code, out);
    }
    for (int at = column; at < column + count; ++at) shown.At(at, row) = cell, shown.Erased(at, row) = false;
    const int last = column + count - 1;
    shown.column = last < kScreenColumns ? last + 1 : 0;
    column = last + 1;
  }
  // Every cell now looks as the screen's does; holding the screen's own lets the next frame skip
  // an unchanged row with one comparison.
  std::copy_n(RowCells(screen, row), kScreenColumns, &shown.At(1, row));
}

int TerminalRenderer::ClearFromRow(const Screen& screen, int rowsShown, const Shown& shown) const {
  if (!dialect_.backColourErase || !fitsScreen_ || (dialect_.clear.Empty() && dialect_.clearToEnd.Empty())) return 0;
  // Per row: whether it changes at all, the cells that change, and the cells not blank on the
  // background most blanks have.
  std::array<bool, kScreenRows + 1> same{};
  int changedRows = 0;
  for (int row = 1; row <= rowsShown; ++row) {
    same[static_cast<std::size_t>(row)] =
        shown.rowKnown[static_cast<std::size_t>(row - 1)] && shown.RowHolds(screen, row, row);
    if (!same[static_cast<std::size_t>(row)]) ++changedRows;
  }
  if (changedRows < 3) return 0;  // a few rows are cheaper to write than to clear and write again
  // One pass: per row the blanks on each background and the cells that change.
  std::array<std::array<int, 8>, kScreenRows + 1> blanksInRow{};
  std::array<int, kScreenRows + 1> changing{}, written{};
  for (int row = 1; row <= rowsShown; ++row) {
    const auto index = static_cast<std::size_t>(row);
    const bool known = shown.rowKnown[static_cast<std::size_t>(row - 1)];
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = screen.At(column, row);
      if (Blank(cell.code)) ++blanksInRow[index][static_cast<std::size_t>(Attribute::Back(cell.attribute))];
      if (!same[index] && (!known || !LooksSame(cell, shown.At(column, row), shown.Erased(column, row))))
        ++changing[index];
    }
  }
  std::array<int, 8> blanksOn{};
  for (int row = 1; row <= rowsShown; ++row)
    for (std::size_t colour = 0; colour < blanksOn.size(); ++colour) blanksOn[colour] += blanksInRow[static_cast<std::size_t>(row)][colour];
  const auto back = static_cast<std::size_t>(std::max_element(blanksOn.begin(), blanksOn.end()) - blanksOn.begin());
  // Cells that are not blank on that background are written after a clear.
  for (int row = 1; row <= rowsShown; ++row)
    written[static_cast<std::size_t>(row)] = kScreenColumns - blanksInRow[static_cast<std::size_t>(row)][back];
  // The row from which clearing and writing what is not blank beats writing what changes; 0 when
  // no row does.
  int cost = 0, bestCost = 0;
  for (int row = 1; row <= rowsShown; ++row) bestCost += changing[static_cast<std::size_t>(row)];
  int best = 0;
  for (int row = 1; row <= rowsShown; ++row) cost += written[static_cast<std::size_t>(row)];
  const auto from = [&](int row) { return row == 1 ? !dialect_.clear.Empty() : !dialect_.clearToEnd.Empty(); };
  for (int row = 1; row <= rowsShown; ++row) {
    if (from(row) && cost < bestCost) best = row, bestCost = cost;
    cost += changing[static_cast<std::size_t>(row)] - written[static_cast<std::size_t>(row)];
  }
  return best;
}

bool TerminalRenderer::ClearedFrame(const Screen& screen, int rowsShown, int fromRow, std::size_t budget,
                                    Shown& shown, ByteWriter& out) const {
  if (!dialect_.backColourErase || !fitsScreen_) return false;
  if (fromRow == 1 ? dialect_.clear.Empty() : dialect_.clearToEnd.Empty() || !dialect_.cursorAddress) return false;
  std::array<int, 256> counts{};
  const std::uint8_t most = MostBlanksAttribute(screen, fromRow, rowsShown, counts);
  int blanks = 0;
  for (int attribute = 0; attribute < 256; ++attribute)
    if (Attribute::Back(static_cast<std::uint8_t>(attribute)) == Attribute::Back(most)) blanks += counts[static_cast<std::size_t>(attribute)];
  // After clearing, every cell but those blanks takes at least a byte.
  const int written = (rowsShown - fromRow + 1) * kScreenColumns - blanks;
  if (static_cast<std::size_t>(written) + dialect_.clear.Length() >= budget) return false;
  HideCursor(shown, out);
  if (fromRow == 1) {
    dialect_.SendAttribute(most, shown.attribute, out);
    out.Put(dialect_.clear);
    shown.column = shown.row = 1;
  } else {
    MoveCursor(1, fromRow, shown, out);
    dialect_.SendAttribute(most, shown.attribute, out);
    out.Put(dialect_.clearToEnd);
  }
  const auto first = static_cast<std::size_t>((fromRow - 1) * kScreenColumns);
  std::fill(shown.cells.begin() + static_cast<std::ptrdiff_t>(first), shown.cells.end(), Cell{' ', most});
  std::fill(shown.erased.begin() + static_cast<std::ptrdiff_t>(first), shown.erased.end(), true);
  std::fill(shown.rowKnown.begin() + fromRow - 1, shown.rowKnown.end(), true);
  RenderRows(screen, rowsShown, shown, out);
  return true;
}

TerminalRenderer::RowBlock TerminalRenderer::MovedBlock(const Screen& screen, int rowsShown, const Shown& shown) const {
  if (dialect_.deleteLine.Empty() || !fitsColumns_) return RowBlock{};
  auto shows = [&](int row, int shownRow) {
    if (!shown.rowKnown[static_cast<std::size_t>(shownRow - 1)]) return false;
    if (shown.RowHolds(screen, row, shownRow)) return true;
    for (int column = 1; column <= kScreenColumns; ++column)
      if (!LooksSame(screen.At(column, row), shown.At(column, shownRow), shown.Erased(column, shownRow))) return false;
    return true;
  };
  // The longest block of changed rows that each show what the row below (up) or above (down)
  // shows now.
  int bestFirst = 0, bestLength = 0, bestDirection = 0;
  for (int direction : {1, -1}) {
    int first = 0;
    for (int row = 1; row <= rowsShown + 1; ++row) {
      const int other = row + direction;
      const bool moves = row <= rowsShown && other >= 1 && other <= rowsShown && shows(row, other) && !shows(row, row);
      if (moves && first == 0) first = row;
      if (!moves && first != 0) {
        if (row - first >= 2 && row - first > bestLength) bestFirst = first, bestLength = row - first, bestDirection = direction;
        first = 0;
      }
    }
  }
  if (bestDirection == 0) return RowBlock{};
  // Up: rows top..bottom - 1 take the rows below them and row `bottom` is new; down: rows
  // top + 1..bottom take the rows above them and row `top` is new.
  const int bestLast = bestFirst + bestLength - 1;
  return RowBlock{bestDirection == 1 ? bestFirst : bestFirst - 1, bestDirection == 1 ? bestLast + 1 : bestLast,
                  bestDirection};
}

bool TerminalRenderer::ScrolledFrame(const Screen& screen, int rowsShown, int terminalRows, RowBlock block,
                                     Shown& shown, ByteWriter& out) const {
  // Deleting one line and inserting one leaves every row outside the block where it was.
  const int top = block.top, bottom = block.bottom, bestDirection = block.direction;
  HideCursor(shown, out);
  auto lineAt = [&](int row, const Sequence& sequence) {
    MoveCursor(1, row, shown, out);
    out.Put(sequence);
    shown.column = shown.row = 0;  // where a terminal leaves the cursor varies
  };
  const std::size_t rowCells = kScreenColumns;
  auto copyRow = [&](int to, int from) {
    std::copy_n(&shown.At(1, from), rowCells, &shown.At(1, to));
    std::copy_n(&shown.Erased(1, from), rowCells, &shown.Erased(1, to));
    shown.rowKnown[static_cast<std::size_t>(to - 1)] = shown.rowKnown[static_cast<std::size_t>(from - 1)];
  };
  int fresh = 0;
  if (bestDirection == 1) {
    lineAt(top, dialect_.deleteLine);
    if (bottom < terminalRows) lineAt(bottom, dialect_.insertLine);
    for (int row = top; row < bottom; ++row) copyRow(row, row + 1);
    fresh = bottom;
  } else {
    lineAt(bottom, dialect_.deleteLine);
    lineAt(top, dialect_.insertLine);
    for (int row = bottom; row > top; --row) copyRow(row, row - 1);
    fresh = top;
  }
  // The new line is blank in the background last sent where erasing uses it, else in the
  // terminal's own colours, which no cell has.
  const bool blank = dialect_.backColourErase && shown.attribute >= 0;
  std::fill_n(&shown.At(1, fresh), rowCells, Cell{' ', static_cast<std::uint8_t>(std::max(shown.attribute, 0))});
  std::fill_n(&shown.Erased(1, fresh), rowCells, true);
  shown.rowKnown[static_cast<std::size_t>(fresh - 1)] = blank;
  RenderRows(screen, rowsShown, shown, out);
  return true;
}

void TerminalRenderer::RenderNotice(TerminalSize size, ByteWriter& out) {
  HideCursor(shown_, out);
  out.Put(kResetAttributes);
  out.Put(kClearTerminal);
  Invalidate();
  shown_.cursor = CursorState::Hidden;

  ByteBuffer<kScreenColumns> lines[4];
  lines[0].Put("The terminal is too small.");
  lines[1].Put("It needs at least ");
  lines[1].PutNumber(kMinimumColumns);
  lines[1].Put(" x ");
  lines[1].PutNumber(kMinimumRows);
  lines[1].Put(',');
  lines[2].Put("and is now ");
  lines[2].PutNumber(std::max(size.columns, 0));
  lines[2].Put(" x ");
  lines[2].PutNumber(std::max(size.rows, 0));
  lines[2].Put('.');
  lines[3].Put("Please make it larger.");
  // Each line is cut to the terminal's width so that nothing wraps or scrolls.
  const int width = std::max(size.columns, 0);
  for (int index = 0; index < 4 && index < size.rows; ++index) {
    MoveCursor(1, index + 1, shown_, out);
    out.Put(lines[index].View().substr(0, static_cast<std::size_t>(width)));
    shown_.column = 0;
  }
  shown_.column = shown_.row = 0;
  noticeShown_ = true;
  frontValid_ = true;
}

void TerminalRenderer::Finish(const Screen& screen, TerminalSize size, ByteWriter& out) {
  HandBack(std::clamp(screen.cursorColumn, 1, kScreenColumns), std::clamp(screen.cursorRow, 1, BottomRow(size)), out);
}

void TerminalRenderer::FinishAtRow(int row, ByteWriter& out) { HandBack(1, std::clamp(row, 1, kScreenRows), out); }

int TerminalRenderer::BottomRow(TerminalSize size) { return std::clamp(size.rows, 1, kScreenRows); }

void TerminalRenderer::HandBack(int column, int row, ByteWriter& out) {
  out.Put(kResetAttributes);
  shown_.attribute = -1;
  shown_.column = shown_.row = 0;
  if (noticeShown_) {
    // The notice means nothing once the program has ended.
    out.Put(kClearTerminal);
    column = row = 1;
  }
  // Plain ANSI, whatever the entry says: this also runs from a signal handler after anything.
  PutAnsiMove(column, row, out);
  out.Put(kShowCursor);
  out.Put(kWrapOn);
  shown_.cursor = CursorState::Shown;
}

void TerminalRenderer::PlaceCursor(const Screen& screen, int rowsShown, ByteWriter& out) {
  const int column = std::clamp(screen.cursorColumn, 1, kScreenColumns);
  const int row = std::clamp(screen.cursorRow, 1, kScreenRows);
  if (!screen.cursorVisible || row > rowsShown) {
    HideCursor(shown_, out);
    return;
  }
  MoveCursor(column, row, shown_, out);
  if (shown_.cursor != CursorState::Shown) {
    out.Put(kShowCursor);
    shown_.cursor = CursorState::Shown;
  }
}

void TerminalRenderer::BridgeGap(const Screen& screen, int column, int row, Shown& shown, ByteWriter& out) const {
  if (row != shown.row || shown.column == 0 || shown.column >= column) return;
  // The cells between are unchanged: writing them again in the colours already sent is a move
  // too, and for a short gap a cheaper one.
  const int budget = dialect_.MoveLength(shown.column, shown.row, column, row);
  int length = 0;
  for (int between = shown.column; between < column; ++between) {
    const Cell& cell = screen.At(between, row);
    if (!FitsSent(cell, shown.attribute)) return;
    length += GlyphLength(cell.code);
    if (length >= budget) return;
  }
  for (int between = shown.column; between < column; ++between) {
    PutGlyph(screen.At(between, row).code, out);
    shown.At(between, row) = screen.At(between, row);
    shown.Erased(between, row) = false;
  }
  shown.column = column;
}

void TerminalRenderer::MoveCursor(int column, int row, Shown& shown, ByteWriter& out) const {
  if (column == shown.column && row == shown.row) return;
  dialect_.PutMove(shown.column, shown.row, column, row, out);
  shown.column = column;
  shown.row = row;
}

void TerminalRenderer::HideCursor(Shown& shown, ByteWriter& out) const {
  if (shown.cursor == CursorState::Hidden) return;
  out.Put(kHideCursor);
  shown.cursor = CursorState::Hidden;
}

void TerminalRenderer::PutGlyph(std::uint8_t code, ByteWriter& out) const {
  PutCp437Glyph(code, mode_ == GlyphMode::Utf8, out);
}

int TerminalRenderer::GlyphLength(std::uint8_t code) const {
  if (PlainAscii(code) || mode_ == GlyphMode::Ascii) return 1;
  return static_cast<int>(Cp437Utf8(code).size());
}

}  // namespace kestrun
