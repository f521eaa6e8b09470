#pragma once
// Turns the in-memory screen into the bytes a terminal needs to show it, writing only the cells
// that differ from what the terminal already shows. Where the terminal's terminfo entry declares
// them, it erases blank runs and clears with the background colour instead of writing blanks,
// repeats a glyph, moves rows with delete/insert line and moves the cursor the cheapest way,
// choosing per frame and per run what costs the fewest bytes; without them it draws every cell.
// Pure: screens and sizes in, bytes out, so that the terminal backend only has to write them and
// every drawing rule is a unit test.

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/byte_buffer.h"
#include "console/cp437.h"
#include "console/fixed_text.h"
#include "console/row_bits.h"
#include "console/screen.h"
#include "console/terminal_dialect.h"
#include "console/terminfo.h"
#include "console/uncleared.h"

namespace kestrun {

enum class GlyphMode : std::uint8_t {
  Utf8,   // code page 437 glyphs as UTF-8
  Ascii,  // plain printable ASCII stand-ins
};

struct TerminalSize {
  int columns = kScreenColumns;
  int rows = kScreenRows;
  friend constexpr bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// The smallest terminal the screen is drawn on; on 24 rows the bottom row is left out.
constexpr int kMinimumColumns = kScreenColumns;
constexpr int kMinimumRows = kScreenRows - 1;

class TerminalRenderer {
 public:
  static constexpr std::size_t kMaxSequenceBytes = TerminalDialect::kMaxSequenceBytes;
  // The most one frame can take: every cell with a cursor move, a colour change (reset,
  // foreground, background, blink) and a three-byte glyph, plus what opens and closes the frame.
  static constexpr std::size_t kMaxFrameBytes =
      kScreenColumns * kScreenRows * (kMaxSequenceBytes * 5 + 3) + 32 * kMaxSequenceBytes;

  explicit TerminalRenderer(GlyphMode mode = GlyphMode::Utf8)
      : mode_(mode), glyphs_(&Cp437Glyphs(mode == GlyphMode::Utf8)) {
    FillGlyphLengths();
  }

  void SetGlyphMode(GlyphMode mode);
  GlyphMode Mode() const { return mode_; }
  // What the terminal can do besides plain cursor moves and colours; without a call (or with an
  // empty set) every frame is drawn cell by cell with ANSI sequences.
  void SetCapabilities(const TerminalCapabilities& capabilities);
  // Forgets what the terminal shows: the next Render clears it and draws every cell.
  void Invalidate();
  // Appends the bytes that take the terminal from what it shows to `screen`: the screen at the
  // top-left (rows up to 25 as far as the terminal has them), or a notice when the terminal is
  // smaller than kMinimumColumns x kMinimumRows. Nothing when nothing changed.
  void Render(const Screen& screen, TerminalSize size, ByteWriter& out);
  // Appends the bytes that hand the terminal back: default colours, the cursor shown at the
  // screen's cursor (its row clamped to the rows shown), auto-wrap on. Assumes nothing about
  // what was sent before, so it is right even after a frame cut short.
  void Finish(const Screen& screen, TerminalSize size, ByteWriter& out);
  // The same hand-back with the cursor at column 1 of `row`, for the hand-backs the program
  // draws nothing for (a stop, an ending signal): at BottomRow the shell's next lines go below
  // the screen, which then scrolls up, rather than over its middle.
  void FinishAtRow(int row, ByteWriter& out);
  // The last row of the screen that a terminal of `size` shows.
  static int BottomRow(TerminalSize size);

  bool ShowingNotice() const { return noticeShown_; }
  // Whether what is kept of the weighing of each row shown is what that row's cells give now;
  // for tests, as the weighing of a held row trusts it (defined with them, in testing/).
  bool WeighingKeptHolds() const;

 private:
  enum class CursorState : std::uint8_t { Unknown, Shown, Hidden };
  using Sequence = TerminalDialect::Sequence;

  // What the terminal shows, as far as the bytes sent so far tell.
  struct Shown {
    std::array<Cell, kScreenColumns * kScreenRows> cells{};
    std::array<bool, kScreenRows> rowKnown{};  // false: the row holds anything, every cell is drawn
    int attribute = -1;                        // the attribute last sent, -1 when unknown
    int column = 0;                            // the cursor, 0 when unknown
    int row = 0;
    CursorState cursor = CursorState::Unknown;
    // Erased rather than written: only the background is known, the cell holds the screen's.
    std::array<bool, kScreenColumns * kScreenRows> erased{};
    Cell& At(int c, int r) { return cells[static_cast<std::size_t>((r - 1) * kScreenColumns + c - 1)]; }
    bool& Erased(int c, int r) { return erased[static_cast<std::size_t>((r - 1) * kScreenColumns + c - 1)]; }
    bool Erased(int c, int r) const { return erased[static_cast<std::size_t>((r - 1) * kScreenColumns + c - 1)]; }
    const Cell& At(int c, int r) const { return cells[static_cast<std::size_t>((r - 1) * kScreenColumns + c - 1)]; }
    // Whether row `shownRow` holds exactly the cells of `screen`'s row `screenRow` (rowKnown aside).
    bool RowHolds(const Screen& screen, int screenRow, int shownRow) const;
  };

  // Per row whether it holds what the screen's does, found once for the choices of a frame.
  // Whole words of them, read as the set of rows they mark.
  using RowsHeld = std::array<bool, 32>;
  using RowSet = std::uint32_t;  // bit r for row r
  void RenderNotice(TerminalSize size, ByteWriter& out);
  void ClearFirstFrame(const Screen& screen, int rowsShown, ByteWriter& out);
  // A frame in which the rows not `held` change: drawn the cheapest way found.
  void RenderChanges(const Screen& screen, int rowsShown, int terminalRows, const RowsHeld& held, ByteWriter& out);
  // Where each row's bytes begin in the frame, and the cursor and colour shown then, by row
  // number; after the last row's, where the rows end.
  struct RowStart {
    std::size_t offset = 0;
    int attribute = -1, column = 0, row = 0;
    CursorState cursor = CursorState::Unknown;
  };
  using RowStarts = std::array<RowStart, kScreenRows + 2>;
  // Rows that `held` (found for `shown` as it is now) marks are known to need nothing; where each
  // row starts goes to `starts` where it is given.
  void RenderRows(const Screen& screen, int rowsShown, Shown& shown, ByteWriter& out,
                  const RowsHeld* held = nullptr, RowStarts* starts = nullptr) const;
  void RenderRow(const Screen& screen, int row, Shown& shown, ByteWriter& out) const;
  // RenderRow for a row known not to hold the screen's.
  void DrawRow(const Screen& screen, int row, Shown& shown, ByteWriter& out) const;
  // Per column 1..80 whether the cell must be drawn; column 81 is always marked.
  using ChangeMask = std::array<bool, kScreenColumns + 2>;
  // Fills `mask` for `row` against `shown` and returns the same cells as bits.
  static RowBits MarkChanges(const Screen& screen, int row, const Shown& shown, ChangeMask& mask);
  // The same for what the terminal shows now (shown_), kept until the row is drawn: the estimates
  // and the plain cell diff of a frame ask for the same rows.
  const ChangeMask& ShownChanges(const Screen& screen, int row) const;
  // The changes of `row` against `shown`: those kept for shown_, else found into `scratch`.
  const ChangeMask& ChangesOf(const Screen& screen, int row, const Shown& shown, ChangeMask& scratch) const;
  // The same changes as bits, for the estimates.
  RowBits ChangedBits(const Screen& screen, int row, const Shown& shown, ChangeMask& scratch) const;
  // Also returned as a set.
  static RowSet FindRowsHeld(const Screen& screen, int rowsShown, const Shown& shown, RowsHeld& held);
  // The row to clear from that leaves the fewest cells to write, by a count of cells; 0 when
  // writing what changes takes fewer, or clearing cannot keep the colours.
  struct ClearChoice {
    int fromRow = 0;     // 0: no clear
    int clearBytes = 0;  // the estimates of both ways
    int diffBytes = 0;
  };
  // The changes of each row not held, by row number: taken before the frame is drawn, as drawing
  // a row ends what is kept of its changes.
  using RowChanges = std::array<RowBits, kScreenRows + 1>;
  RowChanges ChangesOfRows(const Screen& screen, int rowsShown, const RowsHeld& held) const;
  ClearChoice ClearFromRow(const Screen& screen, int rowsShown, const RowChanges& changes, const RowsHeld& held) const;
  // Whether a clear is worth weighing at all: the terminal can clear in a colour, and rows enough change.
  bool ClearWeighable(int rowsShown, const RowsHeld& held) const;
  // The bytes a row takes at least after a clear: every cell that is not blank written again,
  // with the bytes past the first of its glyph where they are known, after a move and a colour.
  int LeastAfterClear(const Screen& screen, int row) const;
  // The same for `drawn` cells whose glyphs take `wideBytes` bytes past their first.
  static constexpr int LeastDrawn(int drawn, int wideBytes) {
    return drawn == 0 ? 0 : drawn + wideBytes + kEstimatedMove + kEstimatedColour;
  }
  // Whether a clear from some row looks likely to win by far: what it must write at least from
  // there is under half the cells from each changed row's first change to its last.
  bool ClearLooksLikely(const Screen& screen, int rowsShown, const RowChanges& changes) const;
  // The first row of the frame being weighed that is not held (there is one: rows change).
  int TopChangedRow(int rowsShown) const;
  // Whether a clear from some row might take fewer bytes than the rows from there took as
  // drawn from `starts`: false where what it must write at least reaches them from every row.
  bool ClearCanBeat(const Screen& screen, int rowsShown, const RowStarts& starts) const;
  // A frame that changes many rows, none moved: drawn as it changes first, a clear weighed only
  // where those bytes leave it room.
  void DrawThenWeighClear(const Screen& screen, int rowsShown, const RowsHeld& held, const RowChanges& changes,
                          ByteWriter& out);
  static bool BlankOnOneBackground(const Screen& screen, int rowsShown);
  // What an estimate counts for a cursor move and for a colour change.
  static constexpr int kEstimatedMove = 6, kEstimatedColour = 5;
  // What the estimates ask of one screen row, found once for all of them.
  struct RowFacts {
    RowBits wide;       // cells whose glyph may take more than one byte
    RowBits recolour;   // cells in other colours than the cell to their left
    int wideBytes = 0;  // the bytes past the first of the glyphs of all `wide` cells
  };
  // The blanks of one screen row per background, `count` of them, most likely on backgrounds
  // `likely` and `alsoLikely`; where they are not, those become the row's own.
  using RowBlanks = BackgroundBlanks;
  void FactsOf(const Cell* cells, RowFacts& facts) const;
  static RowBlanks BlanksOf(const Cell* cells, int count, int& likely, int& alsoLikely);
  // What the weighing finds of one row's cells alone, each part once it is asked for.
  struct RowWeights {
    RowFacts facts;
    RowBlanks blanks;  // its count is `blankCount`
    int blankCount = 0;
  };
  enum WeightKind : std::uint8_t { kFactsFound, kCountFound, kBlanksFound, kWeightKinds };
  // The weights of screen row `row` in the frame being weighed, and whether a part is found: a
  // held row's are those kept for the row shown, which holds the same cells.
  RowWeights& WeightsOf(int row) const { return weights_[(frameSide_ >> row) & 1][static_cast<std::size_t>(row - 1)]; }
  bool Found(WeightKind kind, int row) const { return ((frameFound_[kind] >> row) & 1) != 0; }
  void SetFound(WeightKind kind, int row) const { frameFound_[kind] |= RowSet{1} << row; }
  const RowFacts& FactsIn(const Screen& screen, int row) const;
  // About the bytes RenderRow sends for the cells `drawn` marks: a move before each run of them,
  // a colour wherever it changes, the glyphs.
  int EstimateCells(const Screen& screen, int row, const RowFacts& facts, RowBits drawn) const;
  // The estimate for the cells `drawn` marks.
  int EstimateRow(const Screen& screen, int row, RowBits drawn) const;
  // The same for the cells of `row` that are not blank on background `back`, as after a clear.
  int EstimateCleared(const Screen& screen, int row, const RowFacts& facts, int back) const;
  // Before a frame is weighed: the rows `held` keep their weights, the others' are found anew.
  void BeginWeighing(RowSet held);
  // After it, every row shown holds the screen's: the weights found for it are kept.
  void KeepWeights(int rowsShown);
  // Where two ways' estimates are within 1 / kCloseCall of each other, both are drawn and the
  // shorter is sent.
  static constexpr int kCloseCall = 6;
  // A frame that first clears the screen from `fromRow` down (all of it from row 1) in the
  // colour most blanks there have; false, with nothing written, where that cannot be done.
  // `shown` is updated as the bytes go.
  bool ClearedFrame(const Screen& screen, int rowsShown, int fromRow, Shown& shown, ByteWriter& out) const;
  // Rows top..bottom, moved up (direction 1: each takes the row below, `bottom` is new) or down
  // (-1: each takes the row above, `top` is new); direction 0 when there is none.
  struct RowBlock {
    int top = 0, bottom = 0, direction = 0;
  };
  // The longest block of at least two changed rows of `screen` that are rows now shown one row away.
  RowBlock MovedBlock(const Screen& screen, int rowsShown, const Shown& shown, const RowsHeld& held) const;
  // Estimates of the bytes moving `block` takes and of those drawing its rows in place takes.
  void MovingEstimate(const Screen& screen, RowBlock block, const Shown& shown, int& moved, int& drawn) const;
  // A frame that first moves `block` with delete and insert line.
  bool ScrolledFrame(const Screen& screen, int rowsShown, int terminalRows, RowBlock block, Shown& shown,
                     ByteWriter& out) const;
  void PlaceCursor(const Screen& screen, int rowsShown, ByteWriter& out);
  void HandBack(int column, int row, ByteWriter& out);

  // Writes the unchanged cells from the cursor up to `column` again when that takes fewer bytes
  // than moving the cursor there.
  void BridgeGap(const Screen& screen, int column, int row, Shown& shown, ByteWriter& out) const;
  void MoveCursor(int column, int row, Shown& shown, ByteWriter& out) const;
  void HideCursor(Shown& shown, ByteWriter& out) const;
  // The runs RenderRow draws from a changed cell, `cells` the row's and `marks` its change mask;
  // each returns the column after the run.
  int DrawBlankRun(const Cell* cells, const bool* marks, int column, int row, Shown& shown, ByteWriter& out) const;
  int DrawGlyphRun(const Cell* cells, const bool* marks, int column, int row, Shown& shown, ByteWriter& out) const;
  // The column after the glyph run from `column`, each glyph of it given to `emit` as its cell's
  // word, or, where a cell goes out as its code byte (printable ASCII), to `emitCodes` as its
  // column and the run's attribute bits: that puts the code bytes of one or more cells from there,
  // each a cell CodeBytes would take, and returns how many. A gap of unchanged printable ASCII
  // cells goes to `emitPlain` as its column and its count, at most eight and the cells of eight
  // columns from there on the row.
  template <class Emit, class EmitCodes, class EmitPlain>
  int GlyphRunEnd(const Cell* cells, const bool* marks, int column, int row, Emit emit, EmitCodes emitCodes,
                  EmitPlain emitPlain) const;
  // How many blanks from `column`, within a glyph run, the run writes as a blank run would; 0 where
  // a blank run may draw them another way.
  int WrittenBlanks(const Cell* cells, const bool* marks, int column, int row) const;
  // How many unchanged cells from `column` a glyph run in `attribute` (a cell word's) writes on
  // to the glyph after them, as BridgeGap would; 0 where RenderRow would move there. `plain` is
  // set where they are at most eight, all printable ASCII, and eight cells from `column` are on
  // the row.
  int BridgedGap(const Cell* cells, const bool* marks, int column, int row, unsigned attribute, bool& plain) const;
  // The last cell of the repeat that starts at `column`, 0 where writing its cells is no longer.
  int RepeatEnd(const Cell* cells, const bool* marks, int column) const;
  void PutGlyph(std::uint8_t code, ByteWriter& out) const;
  void PutGlyphs(const Cell* cells, int count, ByteWriter& out) const;
  static void PutBlanks(int count, ByteWriter& out);
  int GlyphLength(std::uint8_t code) const {
    if ((code >= 0x20 && code < 0x7f) || mode_ == GlyphMode::Ascii) return 1;
    return static_cast<int>(Cp437Utf8(code).size());
  }
  void FillGlyphLengths();
  GlyphMode mode_;
  const std::array<Cp437Glyph, 256>* glyphs_;  // the glyphs of mode_
  std::array<std::uint8_t, 256> glyphLengths_{};  // GlyphLength of each code in mode_
  int lineBytes_ = -1;  // the bytes past the first of each of codes 0xb0..0xdf, -1 where they differ
  TerminalDialect dialect_{};
  Shown shown_{};
  bool frontValid_ = false;
  TerminalSize frontSize_{};
  bool noticeShown_ = false;
  bool fitsColumns_ = true;  // the terminal is 80 columns wide: erasing a line or moving rows stays on the screen
  bool fitsScreen_ = true;   // ... and at most 25 rows high: clearing it stays on the screen
  // Row by row, written whole when a row's changes are found and read only while it is kept.
  mutable std::array<ChangeMask, kScreenRows> shownChanges_;  // left unwritten when made
  mutable std::array<Uncleared<RowBits>, kScreenRows> shownChangeBits_;  // the same as bits
  mutable std::array<bool, kScreenRows> shownChangesKept_{};
  // Two weights of each row (index row - 1): those kept for the cells of the row shown, on side
  // (keptSide_ >> row) & 1, and room on the other for the screen's row while a frame that changes
  // the row is weighed (frameSide_); keptFound_ and frameFound_ tell the parts found in them.
  mutable std::array<std::array<RowWeights, kScreenRows>, 2> weights_{};
  RowSet keptSide_ = 0, frameSide_ = 0, frameHeld_ = 0;
  std::array<RowSet, kWeightKinds> keptFound_{};
  mutable std::array<RowSet, kWeightKinds> frameFound_{};
  // Room for a frame drawn another way, to compare with the plain cell diff; each is copied from
  // shown_ before it is read.
  Uncleared<Shown> before_;
  Uncleared<Shown> candidateShown_;
  ByteBuffer<kMaxFrameBytes> candidate_;
};

}  // namespace kestrun
