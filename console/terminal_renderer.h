#pragma once
// Turns the in-memory screen into the bytes a terminal needs to show it, writing only the cells
// that differ from what the terminal already shows. Pure: screens and sizes in, bytes out, so
// that the terminal backend only has to write them and every drawing rule is a unit test.

#include <cstddef>
#include <cstdint>

#include "console/byte_buffer.h"
#include "console/screen.h"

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
  // The most one frame can take: every cell with a cursor move ("ESC[25;80H"), a colour change
  // ("ESC[0;97;47;5m") and a three-byte glyph, plus what opens and closes the frame.
  static constexpr std::size_t kMaxFrameBytes = kScreenColumns * kScreenRows * (8 + 14 + 3) + 128;

  explicit TerminalRenderer(GlyphMode mode = GlyphMode::Utf8) : mode_(mode) {}

  void SetGlyphMode(GlyphMode mode);
  GlyphMode Mode() const { return mode_; }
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

  bool ShowingNotice() const { return noticeShown_; }

 private:
  enum class CursorState : std::uint8_t { Unknown, Shown, Hidden };

  void RenderNotice(TerminalSize size, ByteWriter& out);
  void PlaceCursor(const Screen& screen, int rowsShown, ByteWriter& out);
  void HideCursor(ByteWriter& out);
  void MoveCursor(int column, int row, ByteWriter& out);
  void SendAttribute(std::uint8_t attribute, ByteWriter& out);
  void PutGlyph(std::uint8_t code, ByteWriter& out);

  GlyphMode mode_;
  Screen front_{};  // what the terminal shows, valid only while frontValid_
  bool frontValid_ = false;
  TerminalSize frontSize_{};
  bool noticeShown_ = false;
  int sentAttribute_ = -1;  // the attribute last sent, -1 when unknown
  int cursorColumn_ = 0;    // where the terminal's cursor is, 0 when unknown
  int cursorRow_ = 0;
  CursorState cursorState_ = CursorState::Unknown;
};

}  // namespace kestrun
