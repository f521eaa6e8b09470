#pragma once
// A small terminal for tests: it applies the escape sequences the renderer is allowed to send to
// a grid of cells, and fails the test on anything else (an unknown sequence, a control byte).
// Besides cursor moves, colours and the two modes it knows what terminfo entries give for
// erasing (ECH, EL, ED of all or to the end; in the current background when made with `backColourErase`, else in the
// default one), deleting and inserting lines, repeating the last glyph (REP), the charset reset
// ESC ( B and shift-in (SI) that some entries put in sgr0.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrun::testing {

struct TerminalCell {
  char32_t glyph = ' ';
  int fore = 39;  // SGR numbers; 39 and 49 are the terminal's default colours
  int back = 49;
  bool blink = false;
};

class VirtualTerminal {
 public:
  VirtualTerminal(int columns, int rows, char32_t fill = ' ', bool backColourErase = false)
      : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows)), backColourErase_(backColourErase) {
    for (TerminalCell& cell : cells_) cell.glyph = fill;
  }

  void Feed(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[at]);
      if (byte == 0x1b) {
        at = Sequence(bytes, at);
      } else if (byte == 0x0f) {
        ++at;  // shift-in: the G0 character set, which is already the one in use
      } else if (byte < 0x20 || byte == 0x7f) {
        ADD_FAILURE() << "control byte " << int(byte) << " at " << at;
        ++at;
      } else {
        at = Glyph(bytes, at);
      }
    }
  }

  const TerminalCell& At(int column, int row) const { return cells_[Index(column, row)]; }
  std::u32string RowGlyphs(int row) const {
    std::u32string text;
    for (int column = 1; column <= columns_; ++column) text += At(column, row).glyph;
    return text;
  }
  int Clears() const { return clears_; }
  int Glyphs() const { return glyphs_; }
  int CursorColumn() const { return column_; }
  int CursorRow() const { return row_; }
  bool CursorVisible() const { return cursorVisible_; }
  bool AutoWrap() const { return autoWrap_; }
  // Every cursor move seen, as rows.
  const std::vector<int>& MovedToRows() const { return movedToRows_; }

 private:
  std::size_t Index(int column, int row) const { return static_cast<std::size_t>((row - 1) * columns_ + column - 1); }

  std::size_t Sequence(std::string_view bytes, std::size_t at) {
    std::size_t next = at + 1;
    // A repeat must follow its glyph at once.
    const std::optional<char32_t> repeatable = lastGlyph_;
    lastGlyph_.reset();
    if (next + 1 < bytes.size() && bytes[next] == '(' && bytes[next + 1] == 'B') return next + 2;
    if (next >= bytes.size() || bytes[next] != '[') {
      ADD_FAILURE() << "ESC not followed by [ at " << at;
      return next;
    }
    ++next;
    const bool privateMode = next < bytes.size() && bytes[next] == '?';
    if (privateMode) ++next;
    std::vector<int> params{0};
    while (next < bytes.size() && ((bytes[next] >= '0' && bytes[next] <= '9') || bytes[next] == ';')) {
      if (bytes[next] == ';') {
        params.push_back(0);
      } else {
        params.back() = params.back() * 10 + (bytes[next] - '0');
      }
      ++next;
    }
    if (next >= bytes.size()) {
      ADD_FAILURE() << "unfinished sequence at " << at;
      return next;
    }
    const char final = bytes[next];
    if (privateMode && (final == 'h' || final == 'l') && params.size() == 1 && (params[0] == 25 || params[0] == 7)) {
      (params[0] == 25 ? cursorVisible_ : autoWrap_) = final == 'h';
    } else if (!privateMode && final == 'H' && params.size() <= 2) {
      row_ = std::max(params[0], 1);
      column_ = params.size() == 2 ? std::max(params[1], 1) : 1;
      movedToRows_.push_back(row_);
      if (row_ < 1 || row_ > rows_ || column_ < 1 || column_ > columns_) ADD_FAILURE() << "move outside the terminal";
    } else if (!privateMode && final == 'G' && params.size() == 1) {
      column_ = std::max(params[0], 1);
      if (column_ > columns_) ADD_FAILURE() << "move outside the terminal";
    } else if (!privateMode && final == 'C' && params.size() == 1) {
      column_ = std::min(column_ + std::max(params[0], 1), columns_);
    } else if (!privateMode && final == 'J' && (params[0] == 2 || params[0] == 0) && params.size() == 1) {
      // 2: the whole screen; 0: from the cursor to the end of the screen, a clear when from home.
      const std::size_t from = params[0] == 2 ? 0 : Index(column_, row_);
      for (std::size_t cell = from; cell < cells_.size(); ++cell) cells_[cell] = Erased();
      if (from == 0) ++clears_;
    } else if (!privateMode && final == 'K' && params == std::vector<int>{0}) {
      for (int column = column_; column <= columns_; ++column) cells_[Index(column, row_)] = Erased();
    } else if (!privateMode && final == 'X' && params.size() == 1) {
      const int end = std::min(column_ + std::max(params[0], 1) - 1, columns_);
      for (int column = column_; column <= end; ++column) cells_[Index(column, row_)] = Erased();
    } else if (!privateMode && (final == 'M' || final == 'L') && params.size() == 1) {
      MoveLines(final == 'M', std::max(params[0], 1));
    } else if (!privateMode && final == 'b' && params.size() == 1) {
      if (!repeatable) ADD_FAILURE() << "repeat with no glyph just before it";
      for (int count = std::max(params[0], 1); count > 0 && repeatable; --count) Put(*repeatable);
      lastGlyph_.reset();
    } else if (!privateMode && final == 'm') {
      for (int param : params) Select(param);
    } else {
      ADD_FAILURE() << "unexpected sequence " << std::string(bytes.substr(at, next + 1 - at)).substr(1);
    }
    return next + 1;
  }

  void Select(int param) {
    if (param == 0) {
      pen_ = TerminalCell{};
    } else if (param == 5) {
      pen_.blink = true;
    } else if ((param >= 30 && param <= 37) || (param >= 90 && param <= 97)) {
      pen_.fore = param;
    } else if (param >= 40 && param <= 47) {
      pen_.back = param;
    } else {
      ADD_FAILURE() << "unexpected SGR " << param;
    }
  }

  std::size_t Glyph(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    int length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
    char32_t glyph = length == 1 ? lead : length == 2 ? lead & 0x1f : length == 3 ? lead & 0x0f : lead & 0x07;
    if (length == 0 || at + static_cast<std::size_t>(length) > bytes.size()) {
      ADD_FAILURE() << "broken UTF-8 at " << at;
      return at + 1;
    }
    for (int i = 1; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
      if ((byte & 0xc0) != 0x80) ADD_FAILURE() << "broken UTF-8 at " << at;
      glyph = (glyph << 6) | (byte & 0x3f);
    }
    if (glyph < 0x20 || (glyph >= 0x7f && glyph < 0xa0)) ADD_FAILURE() << "control character U+" << std::hex << int(glyph);
    Put(glyph);
    return at + static_cast<std::size_t>(length);
  }

  void Put(char32_t glyph) {
    if (row_ >= 1 && row_ <= rows_ && column_ >= 1 && column_ <= columns_) {
      TerminalCell& cell = cells_[Index(column_, row_)];
      cell = pen_;
      cell.glyph = glyph;
      // With auto-wrap on the next glyph would go to the next row; the renderer must never rely on
      // that, so the cursor is left past the edge and the next glyph fails the test.
      if (column_ < columns_ || autoWrap_) ++column_;
    } else {
      ADD_FAILURE() << "glyph written outside the terminal";
    }
    lastGlyph_ = glyph;
    ++glyphs_;
  }

  TerminalCell Erased() const {
    TerminalCell cell;
    if (backColourErase_) cell.back = pen_.back;
    return cell;
  }

  // Delete (or insert) `count` lines at the cursor's row: the rows below move up (or down), and
  // the rows coming in at the bottom (or at the cursor) are erased. The cursor goes to column 1.
  void MoveLines(bool remove, int count) {
    count = std::min(count, rows_ - row_ + 1);
    for (int step = 0; step < count; ++step) {
      if (remove) {
        for (int row = row_; row < rows_; ++row) CopyRow(row, row + 1);
        for (int column = 1; column <= columns_; ++column) cells_[Index(column, rows_)] = Erased();
      } else {
        for (int row = rows_; row > row_; --row) CopyRow(row, row - 1);
        for (int column = 1; column <= columns_; ++column) cells_[Index(column, row_)] = Erased();
      }
    }
    column_ = 1;
  }
  void CopyRow(int to, int from) {
    for (int column = 1; column <= columns_; ++column) cells_[Index(column, to)] = cells_[Index(column, from)];
  }

  int columns_, rows_;
  std::vector<TerminalCell> cells_;
  bool backColourErase_;
  std::optional<char32_t> lastGlyph_;
  TerminalCell pen_{};
  int column_ = 1, row_ = 1;
  bool cursorVisible_ = true, autoWrap_ = true;
  int clears_ = 0, glyphs_ = 0;
  std::vector<int> movedToRows_;
};

}  // namespace kestrun::testing
