#pragma once
// The 80x25 character screen kept in memory: every console operation works on it, and a backend
// presents it.

#include <array>
#include <cstdint>

namespace kestrun {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

// Attribute byte in the text-mode layout: bits 0-3 foreground (0-15), bits 4-6 background (0-7),
// bit 7 blink.
struct Attribute {
  static constexpr std::uint8_t Make(int fore, int back, bool blink) {
    return static_cast<std::uint8_t>((fore & 15) | ((back & 7) << 4) | (blink ? 0x80 : 0));
  }
  static constexpr int Fore(std::uint8_t attribute) { return attribute & 15; }
  static constexpr int Back(std::uint8_t attribute) { return (attribute >> 4) & 7; }
  static constexpr bool Blink(std::uint8_t attribute) { return (attribute & 0x80) != 0; }
};

// One character cell: a code page 437 code and its attribute.
struct Cell {
  std::uint8_t code = ' ';
  std::uint8_t attribute = 0x07;
  friend constexpr bool operator==(const Cell&, const Cell&) = default;
};

struct Screen {
  std::array<Cell, kScreenColumns * kScreenRows> cells{};
  int cursorColumn = 1;  // screen position, 1-based
  int cursorRow = 1;
  bool cursorVisible = true;

  // Screen positions, 1-based; the caller keeps them in range.
  Cell& At(int column, int row) { return cells[(row - 1) * kScreenColumns + (column - 1)]; }
  const Cell& At(int column, int row) const { return cells[(row - 1) * kScreenColumns + (column - 1)]; }
};

}  // namespace kestrun
