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

// 1 where a cell that holds `hold` does not yet look like `want`, 0 where it does: where it holds
// the same glyph in the same colours, or, where the cell was erased (`erased` 1) rather than
// written, a blank on the same background (the terminal puts its own foreground there, unseen on a
// blank). A blank written is written in its own colours, so that the terminal's cells keep the
// screen's attributes wherever it wrote them. Without branches and on bytes, so that the compiler
// takes many cells a step.
inline std::uint8_t LooksOther(const Cell& want, const Cell& hold, std::uint8_t erased) {
  const std::uint8_t same = ((want.code ^ hold.code) | (want.attribute ^ hold.attribute)) == 0;
  const std::uint8_t blanks = ((want.code & 0xdf) == 0) & ((hold.code & 0xdf) == 0);  // ' ' or 0
  const std::uint8_t oneBack = ((want.attribute ^ hold.attribute) & 0x70) == 0;
  return (same | (erased & blanks & oneBack)) ^ 1;
}

// The same one cell at a time, for walks that end at the first cell that differs.
bool LooksSame(const Cell& wanted, const Cell& shown, bool erased) {
  if (wanted == shown) return true;
  return erased && Blank(wanted.code) && Blank(shown.code) &&
         Attribute::Back(wanted.attribute) == Attribute::Back(shown.attribute);
}

// Flags (the erased flags, a change mask) read as the bytes, 0 or 1, they are.
const std::uint8_t* FlagBytes(const bool* flags) {
  static_assert(sizeof(bool) == 1, "flags read as bytes");
  return reinterpret_cast<const std::uint8_t*>(flags);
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
  FillGlyphLengths();
  Invalidate();
}

void TerminalRenderer::FillGlyphLengths() {
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    glyphLengths_[byte] = PlainAscii(byte) ? 1 : static_cast<std::uint8_t>(GlyphLength(byte));
  }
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
  shownChangesKept_.fill(false);
  if (!frontValid_) {
    ClearFirstFrame(screen, rowsShown, out);
    RenderRows(screen, rowsShown, shown_, out);
    frontValid_ = true;
  } else if (Unchanged(screen, rowsShown)) {
    // Presented again as it is (before a key is read, say): at most the cursor moves.
  } else {
    // Clearing and moving rows are chosen by estimates of the bytes each way takes, found from
    // what is shown before anything is drawn; only where the estimates come close are both ways
    // drawn and their bytes compared. Drawing both every time would double the work of the
    // frames that change most.
    RowsHeld held;
    FindRowsHeld(screen, rowsShown, shown_, held);
    const RowBlock block = MovedBlock(screen, rowsShown, shown_, held);
    const ClearChoice clear = block.direction == 0 ? ClearFromRow(screen, rowsShown, shown_, held) : ClearChoice{};
    int other = 0, diff = 0;
    if (clear.fromRow > 0) {
      other = clear.clearBytes, diff = clear.diffBytes;
    } else if (block.direction != 0) {
      MovingEstimate(screen, block, shown_, other, diff);
    }
    const bool tryOther = other > 0 && other * kCloseCall < diff * (kCloseCall + 1);
    const bool tryDiff = other == 0 || other * kCloseCall >= diff * (kCloseCall - 1);
    const std::size_t start = out.Length();
    if (tryDiff) {
      if (tryOther) before_ = shown_;
      RenderRows(screen, rowsShown, shown_, out);
    }
    if (tryOther) {
      Shown& shown = tryDiff ? candidateShown_ : shown_;
      ByteWriter& into = tryDiff ? static_cast<ByteWriter&>(candidate_) : out;
      if (tryDiff) candidateShown_ = before_, candidate_.Clear();
      const bool made = clear.fromRow > 0 ? ClearedFrame(screen, rowsShown, clear.fromRow, shown, into)
                                          : ScrolledFrame(screen, rowsShown, size.rows, block, shown, into);
      if (!tryDiff && !made) {
        RenderRows(screen, rowsShown, shown_, out);
      } else if (tryDiff && made && !candidate_.Overflowed() && candidate_.Length() < out.Length() - start) {
        out.Truncate(start);
        out.Put(candidate_.View());
        shown_ = candidateShown_;
        shownChangesKept_.fill(false);
      }
    }
  }
  PlaceCursor(screen, rowsShown, out);
}

bool TerminalRenderer::Unchanged(const Screen& screen, int rowsShown) const {
  // A drawn row holds the screen's own cells (RenderRow ends so), so one comparison tells.
  for (int row = 0; row < rowsShown; ++row)
    if (!shown_.rowKnown[static_cast<std::size_t>(row)]) return false;
  return std::memcmp(RowCells(screen, 1), &shown_.At(1, 1), sizeof(Cell) * kScreenColumns * static_cast<std::size_t>(rowsShown)) == 0;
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

void TerminalRenderer::FindRowsHeld(const Screen& screen, int rowsShown, const Shown& shown, RowsHeld& held) {
  held[0] = false;
  for (int row = 1; row <= rowsShown; ++row)
    held[static_cast<std::size_t>(row)] = shown.rowKnown[static_cast<std::size_t>(row - 1)] && shown.RowHolds(screen, row, row);
}

bool TerminalRenderer::Shown::RowHolds(const Screen& screen, int screenRow, int shownRow) const {
  static_assert(sizeof(Cell) == 2, "cells compare as bytes");
  return std::memcmp(RowCells(screen, screenRow), &At(1, shownRow), sizeof(Cell) * kScreenColumns) == 0;
}

void TerminalRenderer::MarkChanges(const Screen& screen, int row, const Shown& shown, ChangeMask& mask) {
  mask[0] = false;
  mask[kScreenColumns + 1] = true;
  if (!shown.rowKnown[static_cast<std::size_t>(row - 1)]) {
    std::fill_n(mask.begin() + 1, kScreenColumns, true);
    return;
  }
  const Cell* wanted = RowCells(screen, row);
  const Cell* held = &shown.At(1, row);
  const std::uint8_t* erased = FlagBytes(&shown.erased[static_cast<std::size_t>((row - 1) * kScreenColumns)]);
  std::array<std::uint8_t, kScreenColumns> changed;
  for (std::size_t index = 0; index < kScreenColumns; ++index) changed[index] = LooksOther(wanted[index], held[index], erased[index]);
  std::memcpy(&mask[1], changed.data(), kScreenColumns);
}

const TerminalRenderer::ChangeMask& TerminalRenderer::ShownChanges(const Screen& screen, int row) const {
  const auto index = static_cast<std::size_t>(row - 1);
  if (!shownChangesKept_[index]) {
    MarkChanges(screen, row, shown_, shownChanges_[index]);
    shownChangesKept_[index] = true;
  }
  return shownChanges_[index];
}

const TerminalRenderer::ChangeMask& TerminalRenderer::ChangesOf(const Screen& screen, int row, const Shown& shown,
                                                               ChangeMask& scratch) const {
  if (&shown == &shown_) return ShownChanges(screen, row);
  MarkChanges(screen, row, shown, scratch);
  return scratch;
}

void TerminalRenderer::RenderRow(const Screen& screen, int row, Shown& shown, ByteWriter& out) const {
  const bool known = shown.rowKnown[static_cast<std::size_t>(row - 1)];
  if (known && shown.RowHolds(screen, row, row)) return;
  // Which cells need drawing, found once: the loop below asks for each many times.
  ChangeMask own;
  const ChangeMask& mask = ChangesOf(screen, row, shown, own);
  if (&shown == &shown_) shownChangesKept_[static_cast<std::size_t>(row - 1)] = false;  // the row is drawn now
  auto changed = [&](int column) { return mask[static_cast<std::size_t>(column)]; };
  auto nextChange = [&](int column) {
    while (!mask[static_cast<std::size_t>(column)]) ++column;  // the mark past the last column stops it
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
        return backOnly ? dialect_.BackgroundLength(attribute, sent) : dialect_.AttributeLength(attribute, sent);
      };
      enum class Way { Write, Erase, EraseLine, Repeat } way = Way::Write;
      int best = 0;
      bool oneAttribute = true;
      int writeSent = shown.attribute;
      for (int at = column; at <= last; ++at) {
        const Cell& blank = screen.At(at, row);
        if (blank.attribute != writeSent) best += colourLength(blank.attribute, false, writeSent);
        best += GlyphLength(blank.code);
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
            shown.Erased(at, row) = false;
          }
          break;
        case Way::Repeat:
          dialect_.SendAttribute(cell.attribute, shown.attribute, out);
          dialect_.Put(TermString::RepeatChar, ' ', count, out);
          std::fill_n(&shown.Erased(column, row), count, false);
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
          std::fill_n(&shown.Erased(column, row), last - column + 1, true);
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
    int last = column + count - 1;
    if (count > 1) {
      dialect_.Put(TermString::RepeatChar, PlainAscii(cell.code) ? cell.code : Cp437Ascii(cell.code), count, out);
    } else {
      PutGlyph(cell.code, out);
      // The changed cells after it in the same colours, as the steps above would write them: one
      // glyph each, where no repeat could start and a blank stands alone before a change.
      const Cell* cells = RowCells(screen, row);
      for (int at = column + 1; at <= kScreenColumns && mask[static_cast<std::size_t>(at)]; ++at) {
        const Cell& next = cells[at - 1];
        if (next.attribute != shown.attribute) break;
        const Cell* after = at < kScreenColumns ? &cells[at] : nullptr;
        if (Blank(next.code)) {
          if (after == nullptr || Blank(after->code) || !mask[static_cast<std::size_t>(at + 1)]) break;
        } else if (dialect_.repeat && after != nullptr && *after == next &&
                   (PlainAscii(next.code) || mode_ == GlyphMode::Ascii)) {
          break;
        }
        PutGlyph(next.code, out);
        last = at;
      }
    }
    std::fill_n(&shown.Erased(column, row), last - column + 1, false);
    shown.column = last < kScreenColumns ? last + 1 : 0;
    column = last + 1;
  }
  // Every cell now looks as the screen's does; holding the screen's own lets the next frame skip
  // an unchanged row with one comparison.
  std::copy_n(RowCells(screen, row), kScreenColumns, &shown.At(1, row));
}

TerminalRenderer::RowFacts TerminalRenderer::FactsOf(const Screen& screen, int row) const {
  const Cell* cells = RowCells(screen, row);
  // Flags as bytes rather than bools, which the compiler takes many at a step; the row is copied
  // one cell along so that every cell has a left neighbour (column 1 its own copy) and the loop
  // runs over whole steps.
  std::array<Cell, kScreenColumns + 1> shifted;
  shifted[0] = cells[0];
  std::memcpy(&shifted[1], cells, sizeof(Cell) * kScreenColumns);
  std::array<std::uint8_t, kScreenColumns> wide, recolour;
  const std::uint8_t utf8 = mode_ == GlyphMode::Utf8;
  for (std::size_t index = 0; index < kScreenColumns; ++index) {
    const std::uint8_t code = shifted[index + 1].code;
    wide[index] = utf8 & ((code < 0x20) | (code >= 0x7f));
    recolour[index] = shifted[index + 1].attribute != shifted[index].attribute;
  }
  RowFacts facts;
  facts.wide = PackRow(wide.data());
  facts.recolour = PackRow(recolour.data());
  for (RowBits each = facts.wide; each.Any();) facts.wideBytes += glyphLengths_[cells[each.TakeLowest()].code] - 1;
  return facts;
}

TerminalRenderer::RowBlanks TerminalRenderer::BlanksOf(const Screen& screen, int row) {
  const Cell* cells = RowCells(screen, row);
  // Most rows have their blanks on one or two backgrounds: the lowest and the highest tell which,
  // and what is left is counted one by one. All without branches, many cells a step.
  std::uint8_t blanks = 0, lowest = 0xff, highest = 0;
  for (std::size_t index = 0; index < kScreenColumns; ++index) {
    const std::uint8_t back = cells[index].attribute & 0x70, blank = (cells[index].code & 0xdf) == 0;
    blanks = static_cast<std::uint8_t>(blanks + blank);
    lowest = std::min(lowest, static_cast<std::uint8_t>(back | static_cast<std::uint8_t>(blank - 1)));
    highest = std::max(highest, static_cast<std::uint8_t>(back & static_cast<std::uint8_t>(-blank)));
  }
  return CountBlanks(cells, blanks, lowest, highest);
}

TerminalRenderer::RowBlanks TerminalRenderer::CountBlanks(const Cell* cells, std::uint8_t blanks, std::uint8_t lowest,
                                                         std::uint8_t highest) {
  RowBlanks counts;
  counts.count = blanks;
  if (blanks == 0) return counts;
  if (lowest == highest) {
    counts.on[lowest >> 4] = blanks;
    return counts;
  }
  std::uint8_t onLowest = 0, onHighest = 0;
  for (std::size_t index = 0; index < kScreenColumns; ++index) {
    const std::uint8_t back = cells[index].attribute & 0x70, blank = (cells[index].code & 0xdf) == 0;
    onLowest = static_cast<std::uint8_t>(onLowest + (blank & (back == lowest)));
    onHighest = static_cast<std::uint8_t>(onHighest + (blank & (back == highest)));
  }
  if (onLowest + onHighest == blanks) {
    counts.on[lowest >> 4] = onLowest;
    counts.on[highest >> 4] = onHighest;
    return counts;
  }
  for (std::size_t index = 0; index < kScreenColumns; ++index)
    if (Blank(cells[index].code)) ++counts.on[static_cast<std::size_t>(Attribute::Back(cells[index].attribute))];
  return counts;
}

int TerminalRenderer::EstimateCells(const Screen& screen, int row, const RowFacts& facts, RowBits drawn) const {
  const Cell* cells = RowCells(screen, row);
  // The colour sent last is the one of the run before: each run's first cell is weighed on its
  // own, the cells after it by whether they differ from their left neighbour.
  int runs = 0, colours = (drawn & drawn.FromLeft() & facts.recolour).Count(), sent = -1;
  RowBits starts = drawn & drawn.FromLeft().Inverted(), ends = drawn & drawn.FromRight().Inverted();
  while (starts.Any()) {
    const int first = starts.TakeLowest(), last = ends.TakeLowest();
    ++runs;
    colours += cells[first].attribute != sent;
    sent = cells[last].attribute;
  }
  int glyphs = drawn.Count();
  const RowBits wide = drawn & facts.wide;
  if (wide.low == facts.wide.low && wide.high == facts.wide.high) {
    glyphs += facts.wideBytes;
  } else {
    for (RowBits each = wide; each.Any();) glyphs += glyphLengths_[cells[each.TakeLowest()].code] - 1;
  }
  return runs * kEstimatedMove + colours * kEstimatedColour + glyphs;
}

int TerminalRenderer::EstimateRow(const Screen& screen, int row, const ChangeMask& mask) const {
  return EstimateCells(screen, row, FactsOf(screen, row), PackRow(&mask[1]));
}

int TerminalRenderer::EstimateCleared(const Screen& screen, int row, const RowFacts& facts, int back) const {
  const Cell* cells = RowCells(screen, row);
  std::array<std::uint8_t, kScreenColumns> drawn;
  const auto backBits = static_cast<std::uint8_t>(back << 4);
  for (std::size_t index = 0; index < kScreenColumns; ++index)
    drawn[index] = ((cells[index].code & 0xdf) != 0) | ((cells[index].attribute & 0x70) != backBits);
  return EstimateCells(screen, row, facts, PackRow(drawn.data()));
}

bool TerminalRenderer::BlankOnOneBackground(const Screen& screen, int rowsShown) {
  const int back = Attribute::Back(screen.At(1, 1).attribute);
  for (int row = 1; row <= rowsShown; ++row)
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = screen.At(column, row);
      if (!Blank(cell.code) || Attribute::Back(cell.attribute) != back) return false;
    }
  return true;
}

TerminalRenderer::ClearChoice TerminalRenderer::ClearFromRow(const Screen& screen, int rowsShown, const Shown& shown,
                                                             const RowsHeld& held) const {
  if (!dialect_.backColourErase || !fitsScreen_ || (dialect_.clear.Empty() && dialect_.clearToEnd.Empty())) return {};
  // Per row: whether it changes at all, the bytes drawing what changes takes, and the bytes
  // drawing what is not blank on the background most blanks have takes after a clear.
  const RowsHeld& same = held;
  int changedRows = 0;
  for (int row = 1; row <= rowsShown; ++row) changedRows += !same[static_cast<std::size_t>(row)];
  if (changedRows < 3) return {};  // a few rows are cheaper to write than to clear and write again
  // A screen of blanks on one background (the screen left at the end, say) is the clear alone:
  // the three changed rows take a move and a glyph each at least, so where the clear is clearly
  // shorter than that, the diff need not be weighed.
  const int leastDiff = 3 * (kEstimatedMove + 1);
  const int clearBytes = static_cast<int>(dialect_.clear.Length());
  if (clearBytes > 0 && clearBytes * kCloseCall < leastDiff * (kCloseCall - 1) && BlankOnOneBackground(screen, rowsShown))
    return ClearChoice{1, clearBytes, kScreenColumns * kScreenRows * kEstimatedMove};
  std::array<RowFacts, kScreenRows + 1> facts;
  std::array<RowBlanks, kScreenRows + 1> blanks;
  std::array<int, kScreenRows + 1> changing{}, written{};
  ChangeMask mask;
  ClearChoice choice;
  for (int row = 1; row <= rowsShown; ++row) {
    const auto index = static_cast<std::size_t>(row);
    blanks[index] = BlanksOf(screen, row);
    if (same[index]) continue;
    facts[index] = FactsOf(screen, row);
    changing[index] = EstimateCells(screen, row, facts[index], PackRow(&ChangesOf(screen, row, shown, mask)[1]));
    choice.diffBytes += changing[index];
  }
  // Every glyph that is not blank is drawn again after a clear: where those of the rows below each
  // row already cost what the whole diff costs, no clear can win, whatever colour it clears in.
  {
    int glyphsBelow = 0, before = choice.diffBytes;
    bool clearCanWin = false;
    for (int row = rowsShown; row >= 1 && !clearCanWin; --row) {
      glyphsBelow += kScreenColumns - blanks[static_cast<std::size_t>(row)].count;
      before -= changing[static_cast<std::size_t>(row)];
      clearCanWin = before + glyphsBelow < choice.diffBytes;
    }
    if (!clearCanWin) return choice;
  }
  std::array<int, 8> blanksOn{};
  for (int row = 1; row <= rowsShown; ++row)
    for (std::size_t colour = 0; colour < blanksOn.size(); ++colour) blanksOn[colour] += blanks[static_cast<std::size_t>(row)].on[colour];
  const auto back = static_cast<int>(std::max_element(blanksOn.begin(), blanksOn.end()) - blanksOn.begin());
  // Clearing from a row redraws everything below it: rows are weighed from the bottom up, and
  // once what is below a row costs more than the whole diff no row above it can win.
  int firstWeighed = rowsShown + 1;
  for (int below = 0; firstWeighed > 1 && below < choice.diffBytes;) {
    --firstWeighed;
    const auto index = static_cast<std::size_t>(firstWeighed);
    // A row all blank on that background needs nothing after the clear.
    const bool allBlank = blanks[index].on[static_cast<std::size_t>(back)] == kScreenColumns;
    if (same[index] && !allBlank) facts[index] = FactsOf(screen, firstWeighed);
    written[index] = allBlank ? 0 : EstimateCleared(screen, firstWeighed, facts[index], back);
    below += written[index];
  }
  // The row from which clearing and drawing what is not blank beats drawing what changes.
  int cost = static_cast<int>(dialect_.clear.Length());
  for (int row = 1; row < firstWeighed; ++row) cost += changing[static_cast<std::size_t>(row)];
  for (int row = firstWeighed; row <= rowsShown; ++row) cost += written[static_cast<std::size_t>(row)];
  int best = choice.diffBytes;
  const auto from = [&](int row) { return row == 1 ? !dialect_.clear.Empty() : !dialect_.clearToEnd.Empty(); };
  for (int row = firstWeighed; row <= rowsShown; ++row) {
    if (from(row) && cost < best) choice.fromRow = row, best = cost;
    cost += changing[static_cast<std::size_t>(row)] - written[static_cast<std::size_t>(row)];
  }
  choice.clearBytes = best;
  return choice;
}

bool TerminalRenderer::ClearedFrame(const Screen& screen, int rowsShown, int fromRow, Shown& shown,
                                    ByteWriter& out) const {
  if (!dialect_.backColourErase || !fitsScreen_) return false;
  if (fromRow == 1 ? dialect_.clear.Empty() : dialect_.clearToEnd.Empty() || !dialect_.cursorAddress) return false;
  if (&shown == &shown_) shownChangesKept_.fill(false);  // what is shown changes below
  std::array<int, 256> counts{};
  const std::uint8_t most = MostBlanksAttribute(screen, fromRow, rowsShown, counts);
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

TerminalRenderer::RowBlock TerminalRenderer::MovedBlock(const Screen& screen, int rowsShown, const Shown& shown,
                                                        const RowsHeld& held) const {
  if (dialect_.deleteLine.Empty() || !fitsColumns_) return RowBlock{};
  auto shows = [&](int row, int shownRow) {
    if (!shown.rowKnown[static_cast<std::size_t>(shownRow - 1)]) return false;
    // A row mostly holds what it did (one comparison tells) and seldom looks like another: four
    // cells at a time, one by one only where they differ, stops at the first that does not.
    if (row == shownRow && held[static_cast<std::size_t>(row)]) return true;
    const Cell* wanted = RowCells(screen, row);
    const Cell* cellsShown = &shown.At(1, shownRow);
    const bool* erased = &shown.erased[static_cast<std::size_t>((shownRow - 1) * kScreenColumns)];
    constexpr std::size_t kStep = sizeof(std::uint64_t) / sizeof(Cell);
    static_assert(kScreenColumns % kStep == 0, "whole steps of cells");
    for (std::size_t at = 0; at < kScreenColumns; at += kStep) {
      std::uint64_t want, hold;
      std::memcpy(&want, wanted + at, sizeof want);
      std::memcpy(&hold, cellsShown + at, sizeof hold);
      if (want == hold) continue;
      for (std::size_t index = at; index < at + kStep; ++index)
        if (!LooksSame(wanted[index], cellsShown[index], erased[index])) return false;
    }
    return true;
  };
  // Rows that look as they should already never move; fewer than two changed rows make no block.
  std::array<bool, kScreenRows + 2> changed{};
  int changedRows = 0;
  for (int row = 1; row <= rowsShown; ++row) {
    changed[static_cast<std::size_t>(row)] = !shows(row, row);
    changedRows += changed[static_cast<std::size_t>(row)];
  }
  if (changedRows < 2) return RowBlock{};
  // The longest block of changed rows that each show what the row below (up) or above (down)
  // shows now.
  int bestFirst = 0, bestLength = 0, bestDirection = 0;
  for (int direction : {1, -1}) {
    int first = 0;
    for (int row = 1; row <= rowsShown + 1; ++row) {
      const int other = row + direction;
      const bool moves = row <= rowsShown && changed[static_cast<std::size_t>(row)] && other >= 1 &&
                         other <= rowsShown && shows(row, other);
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

void TerminalRenderer::MovingEstimate(const Screen& screen, RowBlock block, const Shown& shown, int& moved,
                                      int& drawn) const {
  ChangeMask mask;
  drawn = 0;
  for (int row = block.top; row <= block.bottom; ++row) drawn += EstimateRow(screen, row, ChangesOf(screen, row, shown, mask));
  // Moved, the rows of the block show what they should but the new one, drawn whole, after two
  // line operations and the moves to them.
  const int fresh = block.direction == 1 ? block.bottom : block.top;
  mask.fill(true);
  mask[0] = false;
  moved = EstimateRow(screen, fresh, mask) + 4 * kEstimatedMove;
}

bool TerminalRenderer::ScrolledFrame(const Screen& screen, int rowsShown, int terminalRows, RowBlock block,
                                     Shown& shown, ByteWriter& out) const {
  // Deleting one line and inserting one leaves every row outside the block where it was.
  const int top = block.top, bottom = block.bottom, bestDirection = block.direction;
  if (&shown == &shown_) shownChangesKept_.fill(false);  // what is shown changes below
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


}  // namespace kestrun
