#pragma once
// One row of a box's frame, from the window's first column: `left`, `innerWidth` copies of
// `fill`, `right`, in the current colours.

#include <cstdint>

#include "console/console.h"

namespace kestrun {

inline void WriteFrameRow(Console& console, int row, std::uint8_t left, std::uint8_t fill, int innerWidth,
                          std::uint8_t right) {
  console.MoveTo(1, row);
  console.WriteChar(left);
  for (int i = 0; i < innerWidth; ++i) console.WriteChar(fill);
  console.WriteChar(right);
}

}  // namespace kestrun
