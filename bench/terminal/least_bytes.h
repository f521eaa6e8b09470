#pragma once
// The fewest bytes that take a terminal from showing one screen to showing the next, the measure
// the renderer's frames are held against. Counted, in the order a frame is drawn (row by row, left
// to right):
// - the UTF-8 glyph of every changed cell (its code or its colours differ);
// - before a cell whose colours differ from the last sent, one SGR with only the parts that differ
//   (foreground, background, blink on or off); "ESC[0;fg;bg(;5)m" when nothing was sent before;
// - before each run of changed cells, getting the cursor there unless it is there already: the
//   shortest of "ESC[row;colH" ("ESC[rowH" for column 1), "ESC[colG" and, to the right on the same
//   row, "ESC[nC" ("ESC[C" for one), or writing the unchanged cells in between once more (with
//   their colours), whichever costs less together with the colour change the run then needs;
// - at the end, the cursor moved to its cell and shown when the screen shows it, or hidden.
// Nothing else: no clearing, no hiding of the cursor while drawing, no mode changes, no control
// characters. After the last column a glyph leaves the cursor where no short move starts from.
// Each gap is decided on its own, so this is a close lower bound rather than a proven one.

#include <cstddef>

#include "console/screen.h"

namespace kestrun::bench {

// What the terminal holds between frames, as the least frames leave it.
struct LeastState {
  int attribute = -1;  // last colours sent, -1 when none yet
  int column = 0;      // cursor, 0 when unknown
  int row = 0;
  bool cursorShown = true;
};

// The least for going from `before` to `after`; with no `before` every cell counts as changed.
std::size_t LeastBytes(const Screen* before, const Screen& after, LeastState& state);

}  // namespace kestrun::bench
