#pragma once
// A box's frame, row by row from the window's first column, in the current colours.

#include <cstdint>

#include "console/box_glyphs.h"
#include "console/console.h"

namespace kestrun {

// One row: `left`, `innerWidth` copies of `fill`, `right`.
inline void WriteFrameRow(Console& console, int row, std::uint8_t left, std::uint8_t fill, int innerWidth,
                          std::uint8_t right) {
  console.MoveTo(1, row);
  console.WriteFramed(left, fill, innerWidth, right);
}

// Rows 1 to `rows`: every row a blank-filled side row first, then the top and bottom lines over
// the first and last.
inline void WriteBoxFrame(Console& console, const BoxFrame& frame, int rows, int innerWidth) {
  console.WriteFramedRows(1, rows, frame.side, ' ', innerWidth, frame.side);
  WriteFrameRow(console, 1, frame.topLeft, frame.line, innerWidth, frame.topRight);
  WriteFrameRow(console, rows, frame.bottomLeft, frame.line, innerWidth, frame.bottomRight);
}

}  // namespace kestrun
