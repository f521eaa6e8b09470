#include "bench/terminal/least_bytes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "console/byte_buffer.h"
#include "console/capability_format.h"
#include "console/cp437.h"

namespace kestrun::bench {

namespace {

constexpr int kInfinite = std::numeric_limits<int>::max() / 4;
constexpr int kAnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kCursorMode = 6;  // ESC [ ? 2 5 h or l

bool Blank(std::uint8_t code) { return code == ' ' || code == 0; }

// A cell already right: the same glyph in the same colours, or a blank on the same background.
bool Same(const Cell& wanted, const Cell& shown) {
  return wanted == shown || (Blank(wanted.code) && Blank(shown.code) &&
                             Attribute::Back(wanted.attribute) == Attribute::Back(shown.attribute));
}

int Digits(int value) { return value >= 100 ? 3 : value >= 10 ? 2 : 1; }

int AnsiColour(std::uint8_t attribute) {  // ESC [ 0 ; fg ; bg (; 5) m
  return 10 + (Attribute::Blink(attribute) ? 2 : 0);
}

}  // namespace

LeastModel::LeastModel(const TerminalCapabilities& capabilities) : caps_(capabilities) {
  for (int colour = 0; colour < 16; ++colour) {
    const int ansi = kAnsiOfDos[colour & 7] + (colour & 8);
    fore_[colour] = ansi < caps_.colours ? Length(TermString::SetForeground, ansi) : -1;
    if (colour < 8) back_[colour] = ansi < caps_.colours ? Length(TermString::SetBackground, ansi) : -1;
  }
  reset_ = Length(TermString::ExitAttributes);
  blink_ = Length(TermString::EnterBlink);
}

int LeastModel::Length(TermString which, int first, int second) const {
  if (!caps_.Has(which)) return -1;
  ByteBuffer<256> bytes;
  const int parameters[2] = {first, second};
  if (!FormatCapability(caps_.Get(which), parameters, bytes)) return -1;
  return static_cast<int>(bytes.Length());
}

int LeastModel::Colour(int from, std::uint8_t to) const {
  if (from == to) return 0;
  const int fore = Attribute::Fore(to), back = Attribute::Back(to);
  const bool blink = Attribute::Blink(to);
  if (reset_ < 0 || fore_[fore] < 0 || back_[back] < 0 || (blink && blink_ < 0)) return AnsiColour(to);
  const auto last = static_cast<std::uint8_t>(std::max(from, 0));
  if (from < 0 || (Attribute::Blink(last) && !blink)) return reset_ + fore_[fore] + back_[back] + (blink ? blink_ : 0);
  return (Attribute::Fore(last) != fore ? fore_[fore] : 0) + (Attribute::Back(last) != back ? back_[back] : 0) +
         (blink && !Attribute::Blink(last) ? blink_ : 0);
}

// Only the background of `to`: the cheapest attribute with it, from `from`, into `result`.
int LeastModel::Background(int from, std::uint8_t to, int& result) const {
  const int back = Attribute::Back(to);
  if (from >= 0 && Attribute::Back(static_cast<std::uint8_t>(from)) == back) {
    result = from;
    return 0;
  }
  if (from >= 0 && back_[back] >= 0) {
    const auto last = static_cast<std::uint8_t>(from);
    result = Attribute::Make(Attribute::Fore(last), back, Attribute::Blink(last));
    return back_[back];
  }
  result = to;
  return Colour(from, to);
}

int LeastModel::Move(int fromColumn, int fromRow, int column, int row) const {
  if (fromColumn == column && fromRow == row) return 0;
  int best = Length(TermString::CursorAddress, row - 1, column - 1);
  if (best < 0) best = 2 + Digits(row) + 1 + Digits(column) + 1;
  if (fromRow == row) {
    const int address = Length(TermString::ColumnAddress, column - 1);
    if (address > 0) best = std::min(best, address);
    if (fromColumn != 0 && column > fromColumn) {
      const int right = Length(TermString::ParmRightCursor, column - fromColumn);
      if (right > 0) best = std::min(best, right);
      const int one = Length(TermString::CursorRight);
      if (column - fromColumn == 1 && one > 0) best = std::min(best, one);
    }
  }
  return best;
}

std::size_t LeastModel::Row(const Screen& screen, int row, bool known, State& state) const {
  auto changed = [&](int column) { return !known || !Same(screen.At(column, row), state.shown.At(column, row)); };
  int firstChange = 1;
  while (firstChange <= kScreenColumns && !changed(firstChange)) ++firstChange;
  if (firstChange > kScreenColumns) return 0;
  // nextChange[i]: the first changed column from i on (81: none).
  std::array<int, kScreenColumns + 2> nextChange{};
  nextChange[kScreenColumns + 1] = kScreenColumns + 1;
  for (int column = kScreenColumns; column >= 1; --column) nextChange[column] = changed(column) ? column : nextChange[column + 1];

  // Every attribute, and -1 (nothing sent yet) as 256.
  constexpr std::size_t count = 257;
  auto index = [](int attribute) { return attribute < 0 ? std::size_t{256} : static_cast<std::size_t>(attribute); };
  // cost[column][attribute]: cells before `column` right, the cursor on `column` (81: past the
  // row's end, where no move is short), `attribute` sent.
  std::vector<int> cost(static_cast<std::size_t>(kScreenColumns + 2) * count, kInfinite);
  auto at = [&](int column, std::size_t attribute) -> int& {
    return cost[static_cast<std::size_t>(column) * count + attribute];
  };
  int best = kInfinite, bestAttribute = state.attribute, bestColumn = 0;
  auto finish = [&](int total, int attribute, int column) {
    if (total < best) best = total, bestAttribute = attribute, bestColumn = column;
  };
  at(firstChange, index(state.attribute)) = Move(state.column, state.row, firstChange, row);
  const bool bce = caps_.backColourErase;
  const int eraseLine = Length(TermString::ClearToEol);
  for (int column = 1; column <= kScreenColumns; ++column) {
    for (std::size_t a = 0; a < count; ++a) {
      const int here = at(column, a);
      if (here >= kInfinite) continue;
      const int sent = a == 256 ? -1 : static_cast<int>(a);
      const int next = nextChange[column];
      if (next > kScreenColumns) {
        finish(here, sent, column);
        continue;
      }
      if (next > column) {  // move over cells already right
        int& there = at(next, a);
        there = std::min(there, here + Move(column, row, next, row));
      }
      const Cell& cell = screen.At(column, row);
      // Write the cell.
      int colour = 0, after = cell.attribute;
      if (Blank(cell.code)) {
        colour = Background(sent, cell.attribute, after);
      } else {
        colour = Colour(sent, cell.attribute);
      }
      const int glyph = static_cast<int>(Cp437Utf8(cell.code).size());
      {
        int& there = at(column + 1, index(after));
        there = std::min(there, here + colour + glyph);
      }
      // Repeat it.
      if (glyph == 1 && caps_.Has(TermString::RepeatChar)) {
        for (int end = column + 1; end <= kScreenColumns && Same(screen.At(end, row), cell) &&
                                   (Blank(cell.code) || screen.At(end, row) == cell);
             ++end) {
          const int repeat = Length(TermString::RepeatChar, 'x', end - column + 1);
          if (repeat < 0) break;
          int& there = at(end + 1, index(after));
          there = std::min(there, here + colour + repeat);
        }
      }
      // Erase a run of blanks of its background, then go on to the next change after it.
      if (bce && Blank(cell.code)) {
        int background = 0;
        const int eraseColour = Background(sent, cell.attribute, background);
        int end = column;
        while (end < kScreenColumns && Blank(screen.At(end + 1, row).code) &&
               Attribute::Back(screen.At(end + 1, row).attribute) == Attribute::Back(cell.attribute))
          ++end;
        const int erase = Length(TermString::EraseChars, end - column + 1);
        if (erase > 0) {
          const int resume = nextChange[end + 1];
          if (resume > kScreenColumns) {
            finish(here + eraseColour + erase, background, column);
          } else {
            int& there = at(resume, index(background));
            there = std::min(there, here + eraseColour + erase + Move(column, row, resume, row));
          }
        }
        if (end == kScreenColumns && eraseLine > 0) finish(here + eraseColour + eraseLine, background, column);
      }
    }
  }
  for (std::size_t a = 0; a < count; ++a)
    if (at(kScreenColumns + 1, a) < kInfinite) finish(at(kScreenColumns + 1, a), a == 256 ? -1 : static_cast<int>(a), 0);
  state.attribute = bestAttribute;
  state.column = bestColumn;
  state.row = row;
  return static_cast<std::size_t>(best);
}

std::size_t LeastModel::Rows(const Screen& screen, const bool* rowKnown, State& state) const {
  std::size_t bytes = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    bytes += Row(screen, row, rowKnown[row - 1], state);
    for (int column = 1; column <= kScreenColumns; ++column) state.shown.At(column, row) = screen.At(column, row);
  }
  if (screen.cursorVisible) {
    bytes += static_cast<std::size_t>(Move(state.column, state.row, screen.cursorColumn, screen.cursorRow));
    state.column = screen.cursorColumn;
    state.row = screen.cursorRow;
    if (!state.cursorShown) bytes += kCursorMode;
  } else if (state.cursorShown) {
    bytes += kCursorMode;
  }
  state.cursorShown = screen.cursorVisible;
  return bytes;
}

std::size_t LeastModel::Next(const Screen& screen) {
  bool allKnown[kScreenRows], noneKnown[kScreenRows];
  std::fill_n(allKnown, kScreenRows, true);
  std::fill_n(noneKnown, kScreenRows, false);
  const int clear = Length(TermString::Clear);
  std::size_t best = std::numeric_limits<std::size_t>::max();
  State bestState;
  auto weigh = [&](std::size_t before, State trial, const bool* known) {
    const std::size_t total = before + Rows(screen, known, trial);
    if (total < best) best = total, bestState = trial;
  };
  if (state_.known) weigh(0, state_, allKnown);
  // Cleared first: in any background where erasing uses it, else in the terminal's own colours.
  if (clear > 0) {
    if (caps_.backColourErase) {
      for (int back = 0; back < 8; ++back) {
        State trial = state_;
        const auto attribute = Attribute::Make(7, back, false);
        int sent = 0;
        const int colour = Background(state_.attribute, attribute, sent);
        trial.attribute = sent;
        trial.shown.cells.fill(Cell{' ', attribute});
        trial.column = trial.row = 1;
        weigh(static_cast<std::size_t>(colour + clear), trial, allKnown);
      }
    }
    State trial = state_;
    trial.attribute = -1;
    trial.column = trial.row = 1;
    weigh(static_cast<std::size_t>(clear + (reset_ > 0 ? reset_ : 0)), trial, noneKnown);
  }
  // Cleared from a row down (ed), in any background, keeping the rows above.
  const int clearToEnd = Length(TermString::ClearToEos);
  if (state_.known && caps_.backColourErase && clearToEnd > 0) {
    for (int from = 2; from <= kScreenRows; ++from) {
      for (int back = 0; back < 8; ++back) {
        State trial = state_;
        const auto attribute = Attribute::Make(7, back, false);
        int sent = 0;
        const int prelude = Move(state_.column, state_.row, 1, from) + Background(state_.attribute, attribute, sent) + clearToEnd;
        trial.attribute = sent;
        for (int r = from; r <= kScreenRows; ++r)
          for (int c = 1; c <= kScreenColumns; ++c) trial.shown.At(c, r) = Cell{' ', attribute};
        trial.column = 1;
        trial.row = from;
        weigh(static_cast<std::size_t>(prelude), trial, allKnown);
      }
    }
  }
  // A block of rows moved up or down one row, for each longest block of rows that show the rows
  // next to them.
  const int deleteLine = Length(TermString::DeleteLine), insertLine = Length(TermString::InsertLine);
  if (state_.known && deleteLine > 0 && insertLine > 0) {
    for (int direction : {1, -1}) {
      int first = 0;
      for (int row = 1; row <= kScreenRows + 1; ++row) {
        const int other = row + direction;
        bool moves = row <= kScreenRows && other >= 1 && other <= kScreenRows;
        for (int column = 1; moves && column <= kScreenColumns; ++column)
          moves = Same(screen.At(column, row), state_.shown.At(column, other));
        if (moves && first == 0) first = row;
        if (moves || first == 0) continue;
        const int last = row - 1;
        if (last - first >= 1) {
          const int top = direction == 1 ? first : first - 1, bottom = direction == 1 ? last + 1 : last;
          State trial = state_;
          bool known[kScreenRows];
          std::fill_n(known, kScreenRows, true);
          std::size_t prelude = 0;
          auto line = [&](int at, int length) {
            prelude += static_cast<std::size_t>(Move(trial.column, trial.row, 1, at) + length);
            trial.column = trial.row = 0;
          };
          Screen& shown = trial.shown;
          if (direction == 1) {
            line(top, deleteLine);
            if (bottom < kScreenRows) line(bottom, insertLine);
            for (int r = top; r < bottom; ++r)
              for (int c = 1; c <= kScreenColumns; ++c) shown.At(c, r) = shown.At(c, r + 1);
          } else {
            line(bottom, deleteLine);
            line(top, insertLine);
            for (int r = bottom; r > top; --r)
              for (int c = 1; c <= kScreenColumns; ++c) shown.At(c, r) = shown.At(c, r - 1);
          }
          const int fresh = direction == 1 ? bottom : top;
          const bool blank = caps_.backColourErase && trial.attribute >= 0;
          for (int c = 1; c <= kScreenColumns; ++c)
            shown.At(c, fresh) = Cell{' ', static_cast<std::uint8_t>(std::max(trial.attribute, 0))};
          known[fresh - 1] = blank;
          weigh(prelude, trial, known);
        }
        first = 0;
      }
    }
  }
  state_ = bestState;
  state_.known = true;
  return best;
}

}  // namespace kestrun::bench
