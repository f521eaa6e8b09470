#include "console/terminal_renderer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "console/blank_tally.h"
#include "console/cell_runs.h"
#include "console/code_byte_lanes.h"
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

// Wide cells a row's weighing takes one by one before it counts the lines and blocks among them.
constexpr int kFewWide = 8;

// Whether a cell that holds `shown` looks like `wanted` (see LooksOther), one cell at a time, for
// walks that end at the first cell that differs.
bool LooksSame(const Cell& wanted, const Cell& shown, bool erased) {
  if (wanted == shown) return true;
  return erased && BlankCode(wanted.code) && BlankCode(shown.code) &&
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

// A cell as one number, the code in the low byte and the attribute in the high, so that a run is
// found with one mask and one comparison per cell.
unsigned CellWord(const Cell& cell) { return cell.code | static_cast<unsigned>(cell.attribute) << 8; }
constexpr unsigned kBlankBits = 0x00df;  // the code but bit 5: none set for a blank (' ' or 0)
constexpr unsigned kBackBits = 0x7000;   // the background
constexpr unsigned kAttributeBits = 0xff00;

// Eight flags as one word, in the order of the flags where the machine is little-endian
// (elsewhere the scans below go flag by flag).
constexpr bool kFourAtOnce = std::endian::native == std::endian::little;

// The last marked column of column + 1..last, or `column` where none is.
int LastMark(const bool* marks, int column, int last) {
  if constexpr (kFourAtOnce) {
    for (; last - 8 >= column; last -= 8) {
      std::uint64_t eight;
      std::memcpy(&eight, marks + last - 7, sizeof eight);
      if (eight != 0) return last - 7 + (63 - std::countl_zero(eight)) / 8;
    }
  }
  while (last > column && !marks[last]) --last;
  return last;
}

// The first marked column from `column` on, eight marks at a time while eight are left; the mark
// past the last column stops it.
int NextMark(const bool* marks, int column) {
  constexpr int kMarks = kScreenColumns + 2;
  if constexpr (kFourAtOnce) {
    for (; column + 8 <= kMarks; column += 8) {
      std::uint64_t eight;
      std::memcpy(&eight, marks + column, sizeof eight);
      if (eight != 0) return column + std::countr_zero(eight) / 8;
    }
  }
  while (!marks[column]) ++column;
  return column;
}

// The column after the run of glyphs outside ASCII from `column` (whose cell is one) that a glyph
// run in `attribute` writes one after another: changed cells in `attribute` with codes 0x01..0x1f
// or 0x7f..0xff, up to the last column but one (the run's end weighs the last). One test for the
// next cell, as most such runs are one glyph (a frame's side), then eight cells at a step.
int OtherGlyphsEnd(const Cell* cells, const bool* marks, int column, unsigned attribute) {
  auto takes = [&](int at) {
    const unsigned other = CellWord(cells[at - 1]) ^ attribute;
    return at < kScreenColumns && marks[at] && other < 0x100u && other - 0x20u > 0x7eu - 0x20u && other != 0;
  };
  int at = column + 1;
  if (!takes(at)) return at;
  for (int count = 8; count == 8 && at + 8 <= kScreenColumns; at += count) count = OtherGlyphs(cells, marks, at, attribute);
  while (takes(at)) ++at;
  return at;
}

// The attribute most blanks of rows fromRow..rowsShown have: the colour a clear from fromRow
// takes.
std::uint8_t MostBlanksAttribute(const Screen& screen, int fromRow, int rowsShown) {
  return MostBlanksAttributeOfCells(RowCells(screen, fromRow), (rowsShown - fromRow + 1) * kScreenColumns);
}

}  // namespace

void TerminalRenderer::SetCapabilities(const TerminalCapabilities& capabilities) {
  dialect_.Set(capabilities);
  Invalidate();
}

void TerminalRenderer::SetGlyphMode(GlyphMode mode) {
  mode_ = mode;
  glyphs_ = &Cp437Glyphs(mode == GlyphMode::Utf8);
  FillGlyphLengths();
  Invalidate();
}

void TerminalRenderer::FillGlyphLengths() {
  // GlyphLength of every code: printable ASCII is one byte in both tables.
  glyphLengths_ = Cp437GlyphLengths(mode_ == GlyphMode::Utf8);
  // Whether the lines and blocks all have the length of the first, eight lengths at a time.
  constexpr std::size_t kLines = 0xb0, kLinesEnd = 0xe0;
  static_assert((kLinesEnd - kLines) % 8 == 0, "whole words of lengths");
  const std::uint64_t firstLength = glyphLengths_[kLines] * 0x0101010101010101u;
  std::uint64_t differ = 0;
  for (std::size_t code = kLines; code < kLinesEnd; code += 8) {
    std::uint64_t lengths;
    std::memcpy(&lengths, &glyphLengths_[code], sizeof lengths);
    differ |= lengths ^ firstLength;
  }
  lineBytes_ = differ == 0 ? glyphLengths_[kLines] - 1 : -1;
}

void TerminalRenderer::Invalidate() {
  frontValid_ = false;
  // The next frame draws every row without weighing them: no weights are kept past it.
  keptFound_.fill(0);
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
  } else {
    RowsHeld held;
    const RowSet heldRows = FindRowsHeld(screen, rowsShown, shown_, held);
    const RowSet shownRows = ((RowSet{1} << rowsShown) - 1) << 1;
    // Presented again as it is (before a key is read, say), at most the cursor moves.
    if ((heldRows & shownRows) != shownRows) {
      BeginWeighing(heldRows);
      RenderChanges(screen, rowsShown, size.rows, held, out);
      KeepWeights(rowsShown);
    }
  }
  PlaceCursor(screen, rowsShown, out);
}

void TerminalRenderer::RenderChanges(const Screen& screen, int rowsShown, int terminalRows, const RowsHeld& held,
                                     ByteWriter& out) {
  // A frame of many changed rows, none moved, is mostly drawn shortest as it changes: it is,
  // first, unless a clear looks likely to win by far. Otherwise clearing and moving rows are
  // chosen by estimates of the bytes each way takes, found from what is shown before anything
  // is drawn; only where the estimates come close are both ways drawn and their bytes compared.
  // Drawing both every time would double the work of the frames that change most.
  const RowBlock block = MovedBlock(screen, rowsShown, shown_, held);
  const bool weighClear = block.direction == 0 && ClearWeighable(rowsShown, held);
  const RowChanges changes = weighClear ? ChangesOfRows(screen, rowsShown, held) : RowChanges{};
  if (weighClear && !BlankOnOneBackground(screen, rowsShown) && !ClearLooksLikely(screen, rowsShown, changes)) {
    DrawThenWeighClear(screen, rowsShown, held, changes, out);
    return;
  }
  const ClearChoice clear = weighClear ? ClearFromRow(screen, rowsShown, changes, held) : ClearChoice{};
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
    RenderRows(screen, rowsShown, shown_, out, &held);
  }
  if (tryOther) {
    Shown& shown = tryDiff ? *candidateShown_ : shown_;
    ByteWriter& into = tryDiff ? static_cast<ByteWriter&>(candidate_) : out;
    if (tryDiff) candidateShown_ = *before_, candidate_.Clear();
    const bool made = clear.fromRow > 0 ? ClearedFrame(screen, rowsShown, clear.fromRow, shown, into)
                                        : ScrolledFrame(screen, rowsShown, terminalRows, block, shown, into);
    if (!tryDiff && !made) {
      RenderRows(screen, rowsShown, shown_, out);
    } else if (tryDiff && made && !candidate_.Overflowed() && candidate_.Length() < out.Length() - start) {
      out.Truncate(start);
      out.Put(candidate_.View());
      shown_ = *candidateShown_;
      shownChangesKept_.fill(false);
    }
  }
}

void TerminalRenderer::DrawThenWeighClear(const Screen& screen, int rowsShown, const RowsHeld& held,
                                          const RowChanges& changes, ByteWriter& out) {
  // Such a frame is mostly drawn shortest as it changes. Drawn so first, its rows' bytes are
  // exact, and against them what a clear must write at least mostly rules it out, with no
  // estimate of either way.
  RowStarts starts;
  RenderRows(screen, rowsShown, shown_, out, &held, &starts);
  if (!ClearCanBeat(screen, rowsShown, starts)) return;
  // Else weighed by the estimates, and where a clear may be shorter, drawn as well: the rows above
  // it as they were drawn, then the clear and the rows from it, from what was shown as that row
  // began. The shorter frame goes.
  const ClearChoice clear = ClearFromRow(screen, rowsShown, changes, held);
  if (clear.fromRow == 0 || clear.clearBytes * kCloseCall >= clear.diffBytes * (kCloseCall + 1)) return;
  const RowStart& from = starts[static_cast<std::size_t>(clear.fromRow)];
  Shown& candidate = *candidateShown_;
  candidate = shown_;
  candidate.attribute = from.attribute, candidate.column = from.column, candidate.row = from.row;
  candidate.cursor = from.cursor;
  candidate_.Clear();
  if (ClearedFrame(screen, rowsShown, clear.fromRow, candidate, candidate_) && !candidate_.Overflowed() &&
      candidate_.Length() < out.Length() - from.offset) {
    out.Truncate(from.offset);
    out.Put(candidate_.View());
    shown_ = candidate;
    shownChangesKept_.fill(false);
  }
}

TerminalRenderer::RowChanges TerminalRenderer::ChangesOfRows(const Screen& screen, int rowsShown, const RowsHeld& held) const {
  RowChanges changes{};
  ChangeMask mask;
  for (int row = 1; row <= rowsShown; ++row)
    if (!held[static_cast<std::size_t>(row)]) changes[static_cast<std::size_t>(row)] = ChangedBits(screen, row, shown_, mask);
  return changes;
}

int TerminalRenderer::LeastAfterClear(const Screen& screen, int row) const {
  RowWeights& weights = WeightsOf(row);
  if (!Found(kCountFound, row)) weights.blankCount = BlankCount(RowCells(screen, row)), SetFound(kCountFound, row);
  return LeastDrawn(kScreenColumns - weights.blankCount, Found(kFactsFound, row) ? weights.facts.wideBytes : 0);
}

int TerminalRenderer::TopChangedRow(int rowsShown) const {
  // Above it what a clear must write only grows and what changes does not: no row there can win.
  return std::countr_zero(~frameHeld_ & (((RowSet{1} << rowsShown) - 1) << 1));
}

bool TerminalRenderer::ClearLooksLikely(const Screen& screen, int rowsShown, const RowChanges& changes) const {
  int leastBelow = static_cast<int>(dialect_.clear.Length()), changedBelow = 0;
  for (int row = rowsShown, top = TopChangedRow(rowsShown); row >= top; --row) {
    leastBelow += LeastAfterClear(screen, row);
    const RowBits& changed = changes[static_cast<std::size_t>(row)];
    changedBelow += changed.Any() ? changed.Highest() - changed.Lowest() + 1 : 0;
    if (2 * leastBelow < changedBelow) return true;
  }
  return false;
}

bool TerminalRenderer::ClearCanBeat(const Screen& screen, int rowsShown, const RowStarts& starts) const {
  const std::size_t end = starts[static_cast<std::size_t>(rowsShown + 1)].offset;
  std::size_t leastBelow = dialect_.clear.Length();
  for (int row = rowsShown, top = TopChangedRow(rowsShown); row >= top; --row) {
    leastBelow += static_cast<std::size_t>(LeastAfterClear(screen, row));
    if (leastBelow < end - starts[static_cast<std::size_t>(row)].offset) return true;
  }
  return false;
}

void TerminalRenderer::BeginWeighing(RowSet held) {
  frameHeld_ = held;
  frameSide_ = keptSide_ ^ ~held;
  for (std::size_t kind = 0; kind < kWeightKinds; ++kind) frameFound_[kind] = keptFound_[kind] & held;
}

void TerminalRenderer::KeepWeights(int rowsShown) {
  // Whichever way the frame was drawn, each row shown now holds the screen's, and a held row's
  // weights are still its own.
  const RowSet shownRows = ((RowSet{1} << rowsShown) - 1) << 1;
  keptSide_ = frameSide_;
  for (std::size_t kind = 0; kind < kWeightKinds; ++kind) keptFound_[kind] = frameFound_[kind] & shownRows;
}

void TerminalRenderer::ClearFirstFrame(const Screen& screen, int rowsShown, ByteWriter& out) {
  // The terminal may hold anything: the shell's output, another size's layout. Start blank.
  HideCursor(shown_, out);
  out.Put(kWrapOff);  // writing the last column must never scroll the terminal
  if (dialect_.backColourErase && !dialect_.clear.Empty() && fitsScreen_) {
    // Cleared in the colours most blanks have, those blanks need nothing more.
    const std::uint8_t most = MostBlanksAttribute(screen, 1, rowsShown);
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

void TerminalRenderer::RenderRows(const Screen& screen, int rowsShown, Shown& shown, ByteWriter& out,
                                  const RowsHeld* held, RowStarts* starts) const {
  for (int row = 1; row <= rowsShown; ++row) {
    if (starts != nullptr)
      (*starts)[static_cast<std::size_t>(row)] = RowStart{out.Length(), shown.attribute, shown.column, shown.row, shown.cursor};
    // A row found to hold the screen's before anything was drawn still does: drawing a row
    // changes no other.
    if (held == nullptr) {
      RenderRow(screen, row, shown, out);
    } else if (!(*held)[static_cast<std::size_t>(row)]) {
      DrawRow(screen, row, shown, out);  // it changes: no need to look again
    }
    shown.rowKnown[static_cast<std::size_t>(row - 1)] = true;
  }
  if (starts != nullptr) (*starts)[static_cast<std::size_t>(rowsShown + 1)].offset = out.Length();
}

TerminalRenderer::RowSet TerminalRenderer::FindRowsHeld(const Screen& screen, int rowsShown, const Shown& shown, RowsHeld& held) {
  static_assert(kScreenRows < 32 && sizeof(bool) == 1, "a bit of a word per row");
  held.fill(false);
  for (int row = 1; row <= rowsShown; ++row)
    held[static_cast<std::size_t>(row)] = shown.rowKnown[static_cast<std::size_t>(row - 1)] && shown.RowHolds(screen, row, row);
  // Eight flags at a time, each byte's low bit gathered into the top byte as PackRowByWords does.
  RowSet rows = 0;
  for (std::size_t at = 0; at < held.size(); at += 8) {
    if constexpr (std::endian::native == std::endian::little) {
      std::uint64_t word;
      std::memcpy(&word, held.data() + at, sizeof word);
      rows |= static_cast<RowSet>((word * 0x0102040810204080u) >> 56) << at;
    } else {
      for (std::size_t index = at; index < at + 8; ++index) rows |= RowSet{held[index]} << index;
    }
  }
  return rows;
}

bool TerminalRenderer::Shown::RowHolds(const Screen& screen, int screenRow, int shownRow) const {
  static_assert(sizeof(Cell) == 2, "cells compare as bytes");
  return std::memcmp(RowCells(screen, screenRow), &At(1, shownRow), sizeof(Cell) * kScreenColumns) == 0;
}

RowBits TerminalRenderer::MarkChanges(const Screen& screen, int row, const Shown& shown, ChangeMask& mask) {
  mask[0] = false;
  mask[kScreenColumns + 1] = true;
  if (!shown.rowKnown[static_cast<std::size_t>(row - 1)]) {
    std::fill_n(mask.begin() + 1, kScreenColumns, true);
    return RowBits::FromIndex(0);
  }
  static_assert(sizeof(bool) == 1, "the mask is written as bytes");
  return ChangedCells(RowCells(screen, row), &shown.At(1, row), FlagBytes(&shown.erased[static_cast<std::size_t>((row - 1) * kScreenColumns)]),
                      reinterpret_cast<std::uint8_t*>(&mask[1]));
}

const TerminalRenderer::ChangeMask& TerminalRenderer::ShownChanges(const Screen& screen, int row) const {
  const auto index = static_cast<std::size_t>(row - 1);
  if (!shownChangesKept_[index]) {
    shownChangeBits_[index] = MarkChanges(screen, row, shown_, shownChanges_[index]);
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

RowBits TerminalRenderer::ChangedBits(const Screen& screen, int row, const Shown& shown, ChangeMask& scratch) const {
  if (&shown != &shown_) return MarkChanges(screen, row, shown, scratch);
  ShownChanges(screen, row);
  return *shownChangeBits_[static_cast<std::size_t>(row - 1)];
}

void TerminalRenderer::RenderRow(const Screen& screen, int row, Shown& shown, ByteWriter& out) const {
  if (shown.rowKnown[static_cast<std::size_t>(row - 1)] && shown.RowHolds(screen, row, row)) return;
  DrawRow(screen, row, shown, out);
}

void TerminalRenderer::DrawRow(const Screen& screen, int row, Shown& shown, ByteWriter& out) const {
  // Which cells need drawing, found once: the runs below ask for each many times.
  ChangeMask own;
  const ChangeMask& mask = ChangesOf(screen, row, shown, own);
  if (&shown == &shown_) shownChangesKept_[static_cast<std::size_t>(row - 1)] = false;  // the row is drawn now
  const bool* marks = mask.data();
  const Cell* cells = RowCells(screen, row);

  int column = NextMark(marks, 1);
  if (column <= kScreenColumns) HideCursor(shown, out);
  for (; column <= kScreenColumns; column = NextMark(marks, column)) {
    if (shown.column != column || shown.row != row) {
      BridgeGap(screen, column, row, shown, out);
      MoveCursor(column, row, shown, out);
    }
    column = BlankCode(cells[column - 1].code) ? DrawBlankRun(cells, marks, column, row, shown, out)
                                           : DrawGlyphRun(cells, marks, column, row, shown, out);
  }
  // Every cell now looks as the screen's does; holding the screen's own lets the next frame skip
  // an unchanged row with one comparison.
  std::copy_n(cells, kScreenColumns, &shown.At(1, row));
}

int TerminalRenderer::DrawBlankRun(const Cell* cells, const bool* marks, int column, int row, Shown& shown,
                                   ByteWriter& out) const {
  // A run of blanks on one background: written, erased or repeated, whichever is shortest
  // together with getting to the next change after it. The first of them are in the first one's
  // colours too, as a run inside a line of text all is.
  const Cell cell = cells[column - 1];
  const unsigned attribute = CellWord(cell) & kAttributeBits, back = CellWord(cell) & kBackBits;
  int end = CellRunEnd(cells, column, kAttributeBits | kBlankBits, attribute);
  const int firstOther = end + 1;
  end = CellRunEnd(cells, end, kBackBits | kBlankBits, back);
  int last = LastMark(marks, column, end);
  const int count = last - column + 1;
  const bool oneAttribute = firstOther > last;
  const int next = NextMark(marks, end + 1);
  auto resume = [&](int from) {
    if (next > kScreenColumns || from == next) return 0;
    return dialect_.MoveLength(from > kScreenColumns ? 0 : from, row, next, row);
  };
  // Writing needs each blank's own colours, erasing only the background. A blank is one byte.
  enum class Way { Write, Erase, EraseLine, Repeat } way = Way::Write;
  const bool canErase = dialect_.backColourErase && dialect_.eraseChars;
  const bool canEraseLine = dialect_.backColourErase && !dialect_.eraseLine.Empty() && fitsColumns_ && end == kScreenColumns;
  const bool canRepeat = dialect_.repeat && oneAttribute && count >= 2 && cell.code == ' ';
  // Where the terminal has no other way, the blanks are written: nothing to weigh.
  if (canErase || canEraseLine || canRepeat) {
    int writeSent = shown.attribute;
    int best = dialect_.AttributeLength(cell.attribute, writeSent) + count;
    if (!oneAttribute)
      for (int at = firstOther; at <= last; ++at) best += dialect_.AttributeLength(cells[at - 1].attribute, writeSent);
    const int afterRun = resume(last + 1);
    best += afterRun;
    // Each other way costs its colour and its sequence before the move after it: where those alone
    // are no shorter, the move need not be weighed.
    int eraseSent = shown.attribute;
    const int eraseColour = canErase || canEraseLine ? dialect_.BackgroundLength(cell.attribute, eraseSent) : 0;
    if (canErase) {
      const int erase = eraseColour + dialect_.EraseLength(count);
      if (erase < best) {
        const int withMove = erase + resume(column);
        if (withMove < best) best = withMove, way = Way::Erase;
      }
    }
    if (canEraseLine) {
      const int erase = eraseColour + static_cast<int>(dialect_.eraseLine.Length());
      if (erase < best) best = erase, way = Way::EraseLine;
    }
    if (canRepeat) {
      int repeatSent = shown.attribute;
      const int repeat = dialect_.AttributeLength(cell.attribute, repeatSent) + dialect_.RepeatLength(count) + afterRun;
      if (repeat < best) best = repeat, way = Way::Repeat;
    }
  }
  bool* erased = &shown.Erased(column, row);
  switch (way) {
    case Way::Write:
      if (oneAttribute) {
        dialect_.SendAttribute(cell.attribute, shown.attribute, out);
        PutBlanks(count, out);
      } else {
        for (int at = column; at <= last; ++at) {
          dialect_.SendAttribute(cells[at - 1].attribute, shown.attribute, out);
          PutGlyph(cells[at - 1].code, out);
        }
      }
      std::fill_n(erased, count, false);
      break;
    case Way::Repeat:
      dialect_.SendAttribute(cell.attribute, shown.attribute, out);
      dialect_.Put(TermString::RepeatChar, ' ', count, out);
      std::fill_n(erased, count, false);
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
      std::fill_n(erased, last - column + 1, true);
      break;
  }
  const bool moved = way == Way::Write || way == Way::Repeat;
  // With auto-wrap off the cursor stays on the last column of the terminal, which need not
  // be column 80; the next run moves it explicitly.
  shown.column = !moved ? column : last < kScreenColumns ? last + 1 : 0;
  return last + 1;
}

int TerminalRenderer::DrawGlyphRun(const Cell* cells, const bool* marks, int column, int row, Shown& shown,
                                   ByteWriter& out) const {
  const Cell cell = cells[column - 1];
  dialect_.SendAttribute(cell.attribute, shown.attribute, out);
  // A run of one ASCII glyph in one colour is repeated where that is shorter.
  if (dialect_.repeat && column < kScreenColumns && cells[column] == cell &&
      (PlainAscii(cell.code) || mode_ == GlyphMode::Ascii)) {
    if (const int end = RepeatEnd(cells, marks, column)) {
      const int run = end - column + 1;
      dialect_.Put(TermString::RepeatChar, PlainAscii(cell.code) ? cell.code : Cp437Ascii(cell.code), run, out);
      std::fill_n(&shown.Erased(column, row), run, false);
      shown.column = end < kScreenColumns ? end + 1 : 0;
      return end + 1;
    }
  }
  // The changed cells after it in the same colours go with it, one glyph each: up to where a
  // repeat could start, or a blank stands alone before a change (the blank run then weighs it).
  // Room for the longest such run is checked once, and each glyph's bytes copied whole.
  int at = 0;
  if (char* to = out.Claim(4 * static_cast<std::size_t>(kScreenColumns + 1 - column))) {
    const Cp437Glyph* glyphs = glyphs_->data();
    at = GlyphRunEnd(
        cells, marks, column, row,
        [&](unsigned word) {
          const Cp437Glyph& glyph = glyphs[word & 0xff];
          std::memcpy(to, glyph.bytes.data(), 4);
          to += glyph.length;
        },
        [&](int from, unsigned attribute) {
          // Eight cells at once where eight are left before the last column (and the claim holds
          // four bytes for each cell still to come).
          if (from + 8 > kScreenColumns) {
            *to++ = static_cast<char>(cells[from - 1].code);
            return 1;
          }
          const int count = CodeBytes(cells, marks, from, attribute, to);
          to += count;
          return count;
        },
        [&](int from, int count) {
          PutCodes(cells + from - 1, to);
          to += count;
        });
    out.Commit(to);
  } else {
    at = GlyphRunEnd(
        cells, marks, column, row, [&](unsigned word) { PutGlyph(static_cast<std::uint8_t>(word), out); },
        [&](int from, unsigned) {
          out.Put(static_cast<char>(cells[from - 1].code));
          return 1;
        },
        [&](int from, int count) {
          for (int index = 0; index < count; ++index) out.Put(static_cast<char>(cells[from - 1 + index].code));
        });
  }
  std::fill_n(&shown.Erased(column, row), at - column, false);
  shown.column = at <= kScreenColumns ? at : 0;
  return at;
}

template <class Emit, class EmitCodes, class EmitPlain>
int TerminalRenderer::GlyphRunEnd(const Cell* cells, const bool* marks, int column, int row, Emit emit,
                                  EmitCodes emitCodes, EmitPlain emitPlain) const {
  const unsigned first = CellWord(cells[column - 1]), attribute = first & kAttributeBits;
  const bool ascii = mode_ == GlyphMode::Ascii;
  emit(first);
  int at = column + 1;
  while (at < kScreenColumns) {
    if (!marks[at]) {
      // Cells that do not change, which RenderRow would write again rather than move past them
      // to a glyph in these colours: that glyph's run is this one's.
      bool plain = false;
      const int gap = BridgedGap(cells, marks, at, row, attribute, plain);
      if (gap == 0) break;
      if (plain) {
        emitPlain(at, gap);
        at += gap;
        continue;
      }
      for (const int end = at + gap; at < end; ++at) emit(CellWord(cells[at - 1]));
      continue;
    }
    const unsigned here = CellWord(cells[at - 1]), after = CellWord(cells[at]);
    // Most often printable ASCII that is not blank, in the run's colours, and unlike the next
    // cell: one test for the first, and the code is the byte.
    if ((here ^ attribute) - 0x21u < 0x7fu - 0x21u && after != here) {
      at += emitCodes(at, attribute);
      continue;
    }
    // Else a glyph that is not blank, in the run's colours: one test tells.
    if (((here ^ attribute) & (kAttributeBits | kBlankBits)) - 1u < kBlankBits) {
      // Where the same glyph follows, a repeat may be shorter: it starts a run of its own.
      if (after == here && dialect_.repeat && (PlainAscii(static_cast<std::uint8_t>(here)) || ascii) &&
          RepeatEnd(cells, marks, at) != 0)
        break;
      if (!ascii && !PlainAscii(static_cast<std::uint8_t>(here))) {
        // Lines, boxes and shades: changed glyphs outside ASCII in these colours follow one another
        // and none is ever repeated, so they go one after another.
        for (const int end = OtherGlyphsEnd(cells, marks, at, attribute); at < end; ++at) emit(CellWord(cells[at - 1]));
        continue;
      }
    } else if ((here & kAttributeBits) != attribute) {
      break;
    } else if ((after & kBlankBits) == 0 || !marks[at + 1]) {
      // Blanks before a blank or before what does not change: where a blank run would write them
      // as they are, they go on here too, else the run ends.
      const int blanks = WrittenBlanks(cells, marks, at, row);
      if (blanks == 0) break;
      for (const int end = at + blanks; at < end; ++at) emit(CellWord(cells[at - 1]));
      continue;
    } else if ((here & 0xff) == ' ') {
      // A blank between words, the text after it with it.
      at += emitCodes(at, attribute);
      continue;
    }
    emit(here);
    ++at;
  }
  // Reached without a stop, the last column goes too where it is changed, in these colours and not
  // blank: nothing follows it.
  if (at == kScreenColumns && marks[at]) {
    const unsigned last = CellWord(cells[at - 1]);
    if ((last & kAttributeBits) == attribute && (last & kBlankBits) != 0) emit(last), ++at;
  }
  return at;
}

int TerminalRenderer::WrittenBlanks(const Cell* cells, const bool* marks, int column, int row) const {
  // The blanks from `column` in the colours last sent, all to be drawn and a changed cell after
  // them that is not a blank on their background: DrawBlankRun would weigh writing them (no
  // colour, no move after) against erasing them (and a move to the next cell) and repeating
  // them, and the first unless another is shorter.
  const unsigned word = CellWord(cells[column - 1]);
  const int end = CellRunEnd(cells, column, kAttributeBits | kBlankBits, word & kAttributeBits);
  if (end >= kScreenColumns || !marks[end] || !marks[end + 1]) return 0;
  if ((CellWord(cells[end]) & (kBackBits | kBlankBits)) == (word & kBackBits)) return 0;
  const int count = end - column + 1;
  if (dialect_.repeat && count >= 2 && (word & 0xff) == ' ' && dialect_.RepeatLength(count) < count) return 0;
  // A move takes a byte at least: only an erase shorter than the blanks needs the move weighed.
  if (dialect_.backColourErase && dialect_.eraseChars && dialect_.EraseLength(count) < count &&
      dialect_.EraseLength(count) + dialect_.MoveLength(column, row, end + 1, row) < count)
    return 0;
  return count;
}

// Inlined into the glyph run's loop, which asks for it at every gap: there the cells, the marks
// and the colours are at hand already.
[[gnu::always_inline]] inline int TerminalRenderer::BridgedGap(const Cell* cells, const bool* marks, int column, int row,
                                                               unsigned attribute, bool& plain) const {
  // As BridgeGap weighs the gap from `column` when RenderRow comes to the next change, which is
  // a glyph run's first cell in the colours sent.
  const int next = NextMark(marks, column);
  if (next > kScreenColumns) return 0;
  const unsigned word = CellWord(cells[next - 1]);
  if ((word & kAttributeBits) != attribute || (word & kBlankBits) == 0) return 0;
  const int budget = dialect_.MoveLength(column, row, next, row);
  if (next - column >= budget) return 0;
  // Printable ASCII in these colours is a byte a cell: the gap is then shorter than the move.
  if (next - column <= 8 && column + 7 <= kScreenColumns && PlainInColours(cells + column - 1, next - column, attribute)) {
    plain = true;
    return next - column;
  }
  const Cp437Glyph* glyphs = glyphs_->data();
  int length = 0;
  for (int between = column; between < next; ++between) {
    const unsigned cell = CellWord(cells[between - 1]);
    if ((cell & kAttributeBits) != attribute) return 0;
    length += glyphs[cell & 0xff].length;
    if (length >= budget) return 0;
  }
  return next - column;
}

int TerminalRenderer::RepeatEnd(const Cell* cells, const bool* marks, int column) const {
  // The changed cells from `column` that hold its glyph in its colours, repeated where that is
  // shorter than writing them.
  int end = column;
  while (end < kScreenColumns && cells[end] == cells[column - 1]) ++end;
  while (end > column && !marks[end]) --end;
  const int run = end - column + 1;
  return run >= 3 && dialect_.RepeatLength(run) < run ? end : 0;
}

void TerminalRenderer::FactsOf(const Cell* cells, RowFacts& facts) const {
  const CellKinds kinds = KindsOf(cells, mode_ == GlyphMode::Utf8);
  // One by one; where there are many, as in a frame's borders, the lines and blocks among the
  // rest by their count.
  int wideBytes = 0;
  RowBits rest = kinds.wide;
  for (int taken = 0; rest.Any(); ++taken) {
    if (taken == kFewWide && lineBytes_ >= 0) {
      const RowBits lines = rest & LinesOf(cells);
      wideBytes += lines.Count() * lineBytes_;
      rest = rest & lines.Inverted();
      if (!rest.Any()) break;
    }
    wideBytes += glyphLengths_[cells[rest.TakeLowest()].code] - 1;
  }
  facts.wide = kinds.wide;
  facts.recolour = kinds.recolour;
  facts.wideBytes = wideBytes;
}

namespace {

// Out of line: a row seldom needs it, and the pass before shares nothing with it.
[[gnu::noinline]] BackgroundBlanks AllBackgroundBlanks(const Cell* cells) { return BackgroundBlanksOf(cells); }

}  // namespace

TerminalRenderer::RowBlanks TerminalRenderer::BlanksOf(const Cell* cells, int count, int& likely, int& alsoLikely) {
  RowBlanks blanks;
  blanks.count = count;
  if (count == 0) return blanks;
  const BlanksOnTwo on = BlanksOnTwoOf(cells, likely, alsoLikely);
  if (on.first + (likely == alsoLikely ? 0 : on.second) == count) {
    blanks.on[static_cast<std::size_t>(likely)] = static_cast<std::uint8_t>(on.first);
    blanks.on[static_cast<std::size_t>(alsoLikely)] = static_cast<std::uint8_t>(on.second);
    return blanks;
  }
  // The row's own lowest and highest are likely for the row below.
  blanks = AllBackgroundBlanks(cells);
  const auto some = [](std::uint8_t blanksOn) { return blanksOn != 0; };
  likely = static_cast<int>(std::find_if(blanks.on.begin(), blanks.on.end(), some) - blanks.on.begin());
  alsoLikely = static_cast<int>(blanks.on.rend() - 1 - std::find_if(blanks.on.rbegin(), blanks.on.rend(), some));
  return blanks;
}

int TerminalRenderer::EstimateCells(const Screen& screen, int row, const RowFacts& facts, RowBits drawn) const {
  const Cell* cells = RowCells(screen, row);
  // The colour sent last is the one of the run before: each run's first cell is weighed against
  // the last of the run before (the first run's always takes a colour), the cells after it by
  // whether they differ from their left neighbour.
  const RowBits inner = drawn & drawn.FromLeft(), starts = drawn & drawn.FromLeft().Inverted();
  const int runs = starts.Count();
  int colours = (inner & facts.recolour).Count() + (runs > 0);
  if (runs > 1) {
    // A run's first cell has the colour of the last before it unless a cell between them (it
    // included) differs from its left neighbour: only those runs are looked at.
    RowBits between = facts.recolour & inner.Inverted() & RowBits::FromIndex(starts.Lowest() + 1);
    while (between.Any()) {
      const RowBits later = starts & RowBits::FromIndex(between.Lowest());
      if (!later.Any()) break;
      const int first = later.Lowest();
      colours += cells[first].attribute != cells[(drawn & RowBits::FromIndex(first).Inverted()).Highest()].attribute;
      between = between & RowBits::FromIndex(first + 1);
    }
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

int TerminalRenderer::EstimateRow(const Screen& screen, int row, RowBits drawn) const {
  return EstimateCells(screen, row, FactsIn(screen, row), drawn);
}

const TerminalRenderer::RowFacts& TerminalRenderer::FactsIn(const Screen& screen, int row) const {
  RowWeights& weights = WeightsOf(row);
  if (!Found(kFactsFound, row)) {
    FactsOf(RowCells(screen, row), weights.facts);
    SetFound(kFactsFound, row);
  }
  return weights.facts;
}

int TerminalRenderer::EstimateCleared(const Screen& screen, int row, const RowFacts& facts, int back) const {
  // All but the blanks on the background cleared in.
  const RowBits cleared = CellsWhere(RowCells(screen, row), kBackBits | kBlankBits, static_cast<std::uint16_t>(back << 12));
  return EstimateCells(screen, row, facts, cleared.Inverted());
}

bool TerminalRenderer::BlankOnOneBackground(const Screen& screen, int rowsShown) {
  const int back = Attribute::Back(screen.At(1, 1).attribute);
  for (int row = 1; row <= rowsShown; ++row)
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = screen.At(column, row);
      if (!BlankCode(cell.code) || Attribute::Back(cell.attribute) != back) return false;
    }
  return true;
}

bool TerminalRenderer::ClearWeighable(int rowsShown, const RowsHeld& held) const {
  if (!dialect_.backColourErase || !fitsScreen_ || (dialect_.clear.Empty() && dialect_.clearToEnd.Empty())) return false;
  int changedRows = 0;
  for (int row = 1; row <= rowsShown; ++row) changedRows += !held[static_cast<std::size_t>(row)];
  return changedRows >= 3;  // a few rows are cheaper to write than to clear and write again
}

TerminalRenderer::ClearChoice TerminalRenderer::ClearFromRow(const Screen& screen, int rowsShown, const RowChanges& changes,
                                                             const RowsHeld& held) const {
  if (!ClearWeighable(rowsShown, held)) return {};
  // Per row: whether it changes at all, the bytes drawing what changes takes, and the bytes
  // drawing what is not blank on the background most blanks have takes after a clear.
  const RowsHeld& same = held;
  // A screen of blanks on one background (the screen left at the end, say) is the clear alone:
  // the three changed rows take a move and a glyph each at least, so where the clear is clearly
  // shorter than that, the diff need not be weighed.
  const int leastDiff = 3 * (kEstimatedMove + 1);
  const int clearBytes = static_cast<int>(dialect_.clear.Length());
  if (clearBytes > 0 && clearBytes * kCloseCall < leastDiff * (kCloseCall - 1) && BlankOnOneBackground(screen, rowsShown))
    return ClearChoice{1, clearBytes, kScreenColumns * kScreenRows * kEstimatedMove};
  // What is found of each row's cells alone is kept with the row shown: a held row's is there.
  // Which are found is kept in words of their own while the rows are weighed, and put back at
  // each return.
  std::array<RowWeights*, kScreenRows + 1> weights;
  RowSet factsFound = frameFound_[kFactsFound], counted = frameFound_[kCountFound], blanksFound = frameFound_[kBlanksFound];
  const auto putBack = [&] {
    frameFound_[kFactsFound] = factsFound, frameFound_[kCountFound] = counted, frameFound_[kBlanksFound] = blanksFound;
  };
  const RowSet side = frameSide_;
  std::array<int, kScreenRows + 1> blankCount{}, changing{}, written{};
  ClearChoice choice;
  // The least each row costs after a clear, whatever colour it clears in: every glyph that is not
  // blank is drawn again, all of its bytes, after a move and a colour.
  std::array<int, kScreenRows + 1> wideBytes{};
  for (int row = 1; row <= rowsShown; ++row) {
    const auto index = static_cast<std::size_t>(row);
    RowWeights& rowWeights = weights_[(side >> row) & 1][index - 1];
    weights[index] = &rowWeights;
    if (same[index]) {
      const RowSet bit = RowSet{1} << row;
      if ((counted & bit) == 0) rowWeights.blankCount = BlankCount(RowCells(screen, row)), counted |= bit;
      blankCount[index] = rowWeights.blankCount;
      continue;
    }
    // A changed row's are mostly found here first (found again, they would be the same).
    if ((counted & (RowSet{1} << row)) == 0) rowWeights.blankCount = BlankCount(RowCells(screen, row));
    blankCount[index] = rowWeights.blankCount;
    FactsOf(RowCells(screen, row), rowWeights.facts);
    const RowFacts& facts = rowWeights.facts;
    wideBytes[index] = facts.wideBytes;  // code 0, the one wide blank, is one byte
    changing[index] = EstimateCells(screen, row, facts, changes[index]);
    choice.diffBytes += changing[index];
  }
  const RowSet changedSet = ~frameHeld_ & (((RowSet{1} << rowsShown) - 1) << 1);
  counted |= changedSet, factsFound |= changedSet;
  // Where what the rows below each row cost at least after the clear, with the clear, already
  // reaches what drawing what changes in them costs, no clear can win. Drawn after a clear are
  // at least the cells that are not blank, whatever colour it clears in; once the colour is known,
  // also the blanks on others.
  const auto clearCanWin = [&](const auto& drawnAfterClear) {
    int leastBelow = static_cast<int>(dialect_.clear.Length()), changingBelow = 0;
    for (int row = rowsShown; row >= 1; --row) {
      const auto index = static_cast<std::size_t>(row);
      const int drawn = drawnAfterClear(index);
      leastBelow += LeastDrawn(drawn, wideBytes[index]);
      changingBelow += changing[index];
      if (leastBelow < changingBelow) return true;
    }
    return false;
  };
  if (!clearCanWin([&](std::size_t index) { return kScreenColumns - blankCount[index]; })) {
    putBack();
    return choice;
  }
  // The per-row counts summed as sixteen-bit lanes, the even backgrounds' and the odd ones'. A
  // row's blanks are mostly on the backgrounds the row above has blanks on, which are tried first
  // (for row 1 those of its two ends).
  std::uint64_t evenOn = 0, oddOn = 0;
  int likely = Attribute::Back(RowCells(screen, 1)->attribute), alsoLikely = Attribute::Back(RowCells(screen, 1)[kScreenColumns - 1].attribute);
  for (int row = 1; row <= rowsShown; ++row) {
    const auto index = static_cast<std::size_t>(row);
    RowWeights& rowWeights = *weights[index];
    const RowSet bit = RowSet{1} << row;
    if ((blanksFound & bit) == 0) {
      rowWeights.blanks = BlanksOf(RowCells(screen, row), blankCount[index], likely, alsoLikely);
      blanksFound |= bit;
    }
    const auto& counts = rowWeights.blanks.on;
    std::uint64_t on = 0;  // background c's count in byte c
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&on, counts.data(), sizeof on);
    } else {
      for (std::size_t colour = 0; colour < counts.size(); ++colour) on |= std::uint64_t{counts[colour]} << (8 * colour);
    }
    evenOn += on & 0x00ff00ff00ff00ffu;
    oddOn += (on >> 8) & 0x00ff00ff00ff00ffu;
  }
  std::array<int, 8> blanksOn{};
  for (std::size_t colour = 0; colour < blanksOn.size(); ++colour)
    blanksOn[colour] = static_cast<int>(((colour % 2 == 0 ? evenOn : oddOn) >> (colour / 2 * 16)) & 0xffff);
  const auto back = static_cast<int>(std::max_element(blanksOn.begin(), blanksOn.end()) - blanksOn.begin());
  // After the clear in that colour a row costs at least its cells not blank in it, their bytes
  // past the first, a move and a colour. Where the clear and the rows from r, as weighed, cost
  // more than drawing what changes in them by as much as any rows just above r could save at
  // most so, no clear from a row above r wins. saving[r], that most for the rows q..r-1 of every
  // q, for every r in one pass from the top.
  const int clearLength = static_cast<int>(dialect_.clear.Length());
  std::array<int, kScreenRows + 2> saving{};
  for (int row = 1, ending = 0; row <= rowsShown; ++row) {
    const auto index = static_cast<std::size_t>(row);
    const int drawn = kScreenColumns - weights[index]->blanks.on[static_cast<std::size_t>(back)];
    const int least = LeastDrawn(drawn, wideBytes[index]);
    ending = std::max(ending, 0) + changing[index] - least;
    saving[index + 1] = std::max(ending, 0);
  }
  // Clearing from a row redraws everything below it: rows are weighed from the bottom up, and
  // once what is below a row costs more than the whole diff, or more than clearing any rows above
  // can make up for, no row above it can win.
  int firstWeighed = rowsShown + 1;
  for (int below = 0, changingBelow = 0; firstWeighed > 1 && below < choice.diffBytes &&
                                         clearLength + below - changingBelow < saving[static_cast<std::size_t>(firstWeighed)];) {
    --firstWeighed;
    const auto index = static_cast<std::size_t>(firstWeighed);
    // A row all blank on that background needs nothing after the clear.
    const bool allBlank = weights[index]->blanks.on[static_cast<std::size_t>(back)] == kScreenColumns;
    RowWeights& rowWeights = *weights[index];
    const RowSet bit = RowSet{1} << firstWeighed;
    if (!allBlank && (factsFound & bit) == 0) FactsOf(RowCells(screen, firstWeighed), rowWeights.facts), factsFound |= bit;
    written[index] = allBlank ? 0 : EstimateCleared(screen, firstWeighed, rowWeights.facts, back);
    below += written[index];
    changingBelow += changing[index];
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
  putBack();
  return choice;
}

bool TerminalRenderer::ClearedFrame(const Screen& screen, int rowsShown, int fromRow, Shown& shown,
                                    ByteWriter& out) const {
  if (!dialect_.backColourErase || !fitsScreen_) return false;
  if (fromRow == 1 ? dialect_.clear.Empty() : dialect_.clearToEnd.Empty() || !dialect_.cursorAddress) return false;
  if (&shown == &shown_) shownChangesKept_.fill(false);  // what is shown changes below
  const std::uint8_t most = MostBlanksAttribute(screen, fromRow, rowsShown);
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
  // Per changed row the first cell that does not look as it should, where it seldom looks like
  // the row next to it does either: tried first.
  std::array<int, kScreenRows + 1> firstChange{};
  // A row seldom looks like another: four cells at a time, one by one only where they differ,
  // stops at the first that does not.
  auto shows = [&](int row, int shownRow) {
    if (!shown.rowKnown[static_cast<std::size_t>(shownRow - 1)]) return false;
    const Cell* wanted = RowCells(screen, row);
    const Cell* cellsShown = &shown.At(1, shownRow);
    const bool* erased = &shown.erased[static_cast<std::size_t>((shownRow - 1) * kScreenColumns)];
    const int tried = firstChange[static_cast<std::size_t>(row)];
    if (!LooksSame(wanted[tried], cellsShown[tried], erased[tried])) return false;
    // Most that do hold the very cells.
    if (shown.RowHolds(screen, row, shownRow)) return true;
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
  // Whether a row does is what its changes tell, found now for the weighing and the drawing after.
  static_assert(kScreenRows < 32, "a bit per row");
  std::uint32_t changed = 0;  // bit r for row r
  ChangeMask mask;
  int changedRows = 0;
  for (int row = 1; row <= rowsShown; ++row) {
    if (held[static_cast<std::size_t>(row)]) continue;
    const RowBits changes = ChangedBits(screen, row, shown, mask);
    if (!changes.Any()) continue;
    changed |= std::uint32_t{1} << row;
    ++changedRows;
    firstChange[static_cast<std::size_t>(row)] = changes.Lowest();
  }
  if (changedRows < 2) return RowBlock{};
  // The longest block of changed rows that each show what the row below (up) or above (down)
  // shows now, the first found of the longest: up before down, from the top.
  int bestFirst = 0, bestLength = 0, bestDirection = 0;
  for (int direction : {1, -1}) {
    std::uint32_t moving = 0;
    for (std::uint32_t each = changed; each != 0; each &= each - 1) {
      const int row = std::countr_zero(each), other = row + direction;
      if (other >= 1 && other <= rowsShown && shows(row, other)) moving |= std::uint32_t{1} << row;
    }
    while (moving != 0) {
      const int first = std::countr_zero(moving), length = std::countr_one(moving >> first);
      if (length >= 2 && length > bestLength) bestFirst = first, bestLength = length, bestDirection = direction;
      moving &= ~(((std::uint32_t{1} << length) - 1) << first);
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
  const int fresh = block.direction == 1 ? block.bottom : block.top;
  for (int row = block.top; row <= block.bottom; ++row) {
    // A moving row mostly holds the very cells of the row shown next to it, whose weights are kept.
    const int from = row + block.direction;
    if (row != fresh && !Found(kFactsFound, row) && &shown == &shown_ && ((keptFound_[kFactsFound] >> from) & 1) != 0 &&
        shown.RowHolds(screen, row, from)) {
      WeightsOf(row).facts = weights_[(keptSide_ >> from) & 1][static_cast<std::size_t>(from - 1)].facts;
      SetFound(kFactsFound, row);
    }
    drawn += EstimateCells(screen, row, FactsIn(screen, row), ChangedBits(screen, row, shown, mask));
  }
  // Moved, the rows of the block show what they should but the new one, drawn whole, after two
  // line operations and the moves to them.
  moved = EstimateRow(screen, fresh, RowBits::FromIndex(0)) + 4 * kEstimatedMove;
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
  // too, and for a short gap a cheaper one. Every glyph takes a byte at least.
  const int budget = dialect_.MoveLength(shown.column, shown.row, column, row);
  if (column - shown.column >= budget) return;
  const Cell* cells = RowCells(screen, row);
  const Cp437Glyph* glyphs = glyphs_->data();
  int length = 0;
  for (int between = shown.column; between < column; ++between) {
    const Cell& cell = cells[between - 1];
    if (!FitsSent(cell, shown.attribute)) return;
    length += glyphs[cell.code].length;
    if (length >= budget) return;
  }
  // The cells themselves RenderRow takes when the row is done.
  const int count = column - shown.column;
  PutGlyphs(cells + shown.column - 1, count, out);
  std::fill_n(&shown.Erased(shown.column, row), count, false);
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

void TerminalRenderer::PutGlyphs(const Cell* cells, int count, ByteWriter& out) const {
  // A glyph is at most four bytes: with room for as many, each is copied whole and the length
  // kept moves on.
  const Cp437Glyph* glyphs = glyphs_->data();
  if (char* at = out.Claim(4 * static_cast<std::size_t>(count))) {
    for (int index = 0; index < count; ++index) {
      const Cp437Glyph& glyph = glyphs[cells[index].code];
      std::memcpy(at, glyph.bytes.data(), 4);
      at += glyph.length;
    }
    out.Commit(at);
    return;
  }
  for (int index = 0; index < count; ++index) PutGlyph(cells[index].code, out);
}

void TerminalRenderer::PutBlanks(int count, ByteWriter& out) {
  if (char* at = out.Claim(static_cast<std::size_t>(count))) {
    std::memset(at, ' ', static_cast<std::size_t>(count));
    out.Commit(at + count);
    return;
  }
  for (int index = 0; index < count; ++index) out.Put(' ');
}


}  // namespace kestrun
