#pragma once
// The fewest bytes that take a terminal from showing one screen to showing the next using only
// what its terminfo entry declares, the measure the renderer's frames are held against.
//
// A frame is drawn row by row. Each row is the cheapest path (a search over the columns, with the
// colours last sent as its state) through these steps:
// - write a cell's glyph (UTF-8), after the colours it needs: the cell's own for a glyph, only
//   the background for a blank (a blank's foreground cannot be seen);
// - repeat one ASCII glyph (rep) n times;
// - erase n blanks of one background (ech), or from a cell to the end of the row (el), where
//   the entry declares bce, after only the background colour;
// - move the cursor to the next cell that needs a change: cup, hpa, cuf or cuf1, whichever is
//   shortest, or write the cells between again (they are steps like any other).
// Colours are sent with the entry's setaf, setab, blink and sgr0 strings: only the parts that
// differ, or sgr0 and all of them when blinking stops or nothing was sent yet; a colour the
// entry cannot give costs the plain ANSI SGR. Before the rows, the frame may first clear the
// screen, or the screen from any row down (ed), in any one of the eight backgrounds (where bce is
// declared), or move a block of rows up or
// down one row (dl1/il1 at cup positions) where the rows of the next screen are rows shown one row
// away; the cheapest of these is taken. At the end: the cursor placed and shown, or hidden.
// Left out: hiding the cursor while drawing, the auto-wrap mode, clearing to the start of a line
// or screen (el1, ed 1), scroll regions (csr), moving more than one row, vpa, cursor moves left
// or down, and choosing colours across rows (each row starts
// from the colours the cheapest path of the row before ended with), so this is a close lower
// bound rather than a proven one. The first frame always clears: the terminal may hold anything.

#include <cstddef>

#include "console/screen.h"
#include "console/terminfo.h"

namespace kestrun::bench {

class LeastModel {
 public:
  explicit LeastModel(const TerminalCapabilities& capabilities);

  // The least for the next screen; the first call draws it from an unknown terminal.
  std::size_t Next(const Screen& screen);

 private:
  struct State {
    Screen shown{};
    bool known = false;
    int attribute = -1;  // last colours sent, -1 when unknown
    int column = 0;      // cursor, 0 when unknown
    int row = 0;
    bool cursorShown = true;
  };

  std::size_t Rows(const Screen& screen, const bool* rowKnown, State& state) const;
  std::size_t Row(const Screen& screen, int row, bool known, State& state) const;
  int Colour(int from, std::uint8_t to) const;
  int Background(int from, std::uint8_t to, int& result) const;
  int Move(int fromColumn, int fromRow, int column, int row) const;
  int Length(TermString which, int first = 0, int second = 0) const;

  TerminalCapabilities caps_;
  int fore_[16], back_[8], reset_, blink_;  // expanded lengths, -1 when the entry has none
  State state_;
};

}  // namespace kestrun::bench
