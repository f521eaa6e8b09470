#include "app/lookup_lines.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "console/cp437.h"

namespace kestrun {

namespace {

constexpr char kBell = 7, kBackspace = 8;
constexpr std::uint8_t kDelete = 127;
constexpr std::size_t kMaxCells = 80;

// Cells as the console leaves them after writing the texts one after the other: a bell shows
// nothing, a backspace moves one cell left without erasing (never before the first). Line ends
// cannot occur: they end a record when the file is read.
class CellLine {
 public:
  void Write(std::string_view text) {
    for (char ch : text) {
      if (ch == kBell) continue;
      if (ch == kBackspace) {
        if (cursor_ > 0) --cursor_;
        continue;
      }
      if (cursor_ >= kMaxCells) continue;
      cells_[cursor_++] = ch;
      if (cursor_ > used_) used_ = cursor_;
    }
  }

  // The cells written, as glyphs, without trailing blanks, and without leading ones too when asked.
  void Put(LineStyle style, bool trimLeading, ByteWriter& out) const {
    std::size_t from = 0, to = used_;
    while (to > from && IsBlank(cells_[to - 1])) --to;
    while (trimLeading && from < to && IsBlank(cells_[from])) ++from;
    while (from < to) {
      // Printable ASCII is its own glyph: a run of it goes out as it stands.
      std::size_t run = from;
      while (run < to && IsPlainAscii(cells_[run])) ++run;
      if (run > from) {
        out.Put(std::string_view(cells_.data() + from, run - from));
        from = run;
        continue;
      }
      PutCp437Glyph(static_cast<std::uint8_t>(cells_[from++]), style.utf8, out);
    }
  }

 private:
  // Code 0 shows as a blank too.
  static bool IsBlank(char cell) { return cell == ' ' || cell == 0; }
  static bool IsPlainAscii(char cell) {
    const auto code = static_cast<std::uint8_t>(cell);
    return code >= ' ' && code < kDelete;
  }

  // Only the cells below used_ are ever read, and each of them has been written.
  std::array<char, kMaxCells> cells_;
  std::size_t cursor_ = 0;
  std::size_t used_ = 0;
};

void PutField(std::string_view text, LineStyle style, ByteWriter& out) {
  CellLine field;
  field.Write(text);
  field.Put(style, true, out);
}

}  // namespace

void WriteEntryLine(const AreaRecord& entry, const AreaRecord* owner, LineStyle style, ByteWriter& out) {
  if (style.tabSeparated) {
    const AreaRecord& shown = IsContinuation(entry) && owner != nullptr ? *owner : entry;
    PutField(shown.Code, style, out);
    out.Put('\t');
    PutField(entry.Kind, style, out);
    out.Put('\t');
    if (!HidesState(shown)) PutField(shown.State, style, out);
    out.Put('\t');
    PutField(entry.Description, style, out);
  } else {
    CellLine row;
    row.Write(IsContinuation(entry) ? std::string_view("   ") : entry.Code.View());
    row.Write("   ");
    row.Write(HidesState(entry) ? std::string_view("  ") : entry.State.View());
    row.Write("  ");
    row.Write(entry.Description);
    row.Put(style, false, out);
  }
  out.Put('\n');
}

}  // namespace kestrun
