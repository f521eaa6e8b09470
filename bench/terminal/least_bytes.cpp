#include "bench/terminal/least_bytes.h"

#include <algorithm>

#include "console/cp437.h"

namespace kestrun::bench {

namespace {

std::size_t Digits(int value) { return value >= 100 ? 3 : value >= 10 ? 2 : 1; }

// ESC [ ... final: the introducer, the parameters and the final byte.
std::size_t Sequence(std::size_t parameterBytes) { return 2 + parameterBytes + 1; }

std::size_t MoveBytes(const LeastState& state, int column, int row) {
  std::size_t best = Sequence(column == 1 ? Digits(row) : Digits(row) + 1 + Digits(column));
  if (state.row == row) {
    best = std::min(best, Sequence(Digits(column)));
    if (state.column != 0 && column > state.column) {
      const int steps = column - state.column;
      best = std::min(best, Sequence(steps == 1 ? 0 : Digits(steps)));
    }
  }
  return best;
}

std::size_t ColourBytes(int last, std::uint8_t attribute) {
  const bool blink = Attribute::Blink(attribute);
  // Every SGR number used here has two digits, except 5 and 0.
  if (last < 0) return Sequence(1 + 1 + 2 + 1 + 2 + (blink ? 2 : 0));
  const auto previous = static_cast<std::uint8_t>(last);
  std::size_t parameters = 0;
  int count = 0;
  if (Attribute::Fore(previous) != Attribute::Fore(attribute)) parameters += 2, ++count;
  if (Attribute::Back(previous) != Attribute::Back(attribute)) parameters += 2, ++count;
  if (Attribute::Blink(previous) != blink) parameters += blink ? 1 : 2, ++count;
  return Sequence(parameters + static_cast<std::size_t>(count - 1));
}

}  // namespace

std::size_t LeastBytes(const Screen* before, const Screen& after, LeastState& state) {
  constexpr std::size_t kCursorMode = 6;  // ESC [ ? 2 5 h or l
  std::size_t bytes = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = after.At(column, row);
      if (before != nullptr && before->At(column, row) == cell) continue;
      if (state.column != column || state.row != row) {
        // Moving, or writing the unchanged cells between once more, whichever is shorter with
        // the colour change this cell then needs.
        std::size_t move = MoveBytes(state, column, row);
        if (cell.attribute != state.attribute) move += ColourBytes(state.attribute, cell.attribute);
        std::size_t rewrite = move + 1;
        int rewriteAttribute = state.attribute;
        if (state.row == row && state.column != 0 && state.column < column) {
          rewrite = 0;
          for (int between = state.column; between < column; ++between) {
            const Cell& same = after.At(between, row);
            if (same.attribute != rewriteAttribute) rewrite += ColourBytes(rewriteAttribute, same.attribute);
            rewriteAttribute = same.attribute;
            rewrite += Cp437Utf8(same.code).size();
          }
          if (cell.attribute != rewriteAttribute) rewrite += ColourBytes(rewriteAttribute, cell.attribute);
        }
        bytes += std::min(move, rewrite);
      } else if (cell.attribute != state.attribute) {
        bytes += ColourBytes(state.attribute, cell.attribute);
      }
      state.attribute = cell.attribute;
      bytes += Cp437Utf8(cell.code).size();
      state.row = row;
      state.column = column < kScreenColumns ? column + 1 : 0;
    }
  }
  if (after.cursorVisible) {
    if (state.column != after.cursorColumn || state.row != after.cursorRow)
      bytes += MoveBytes(state, after.cursorColumn, after.cursorRow);
    state.column = after.cursorColumn;
    state.row = after.cursorRow;
    if (!state.cursorShown) bytes += kCursorMode;
  } else if (state.cursorShown) {
    bytes += kCursorMode;
  }
  state.cursorShown = after.cursorVisible;
  return bytes;
}

}  // namespace kestrun::bench
