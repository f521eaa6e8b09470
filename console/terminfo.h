#pragma once
// The few capabilities the renderer draws with, read from a terminal's compiled terminfo entry.
// Pure: the entry's bytes in, capabilities out, so that every layout of the format is a unit test.
//
// An entry is a 12-byte header of little-endian 16-bit counts (magic, names size, booleans,
// numbers, string offsets, string table size), the names, one byte a boolean, a pad byte to an
// even offset, the numbers (16-bit in the legacy format, 32-bit in the extended-number one), the
// 16-bit string offsets into the table and the table of NUL-terminated strings. Extended
// (user-defined) capabilities follow and are not read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestrun {

// The strings used, each named after its terminfo capability.
enum class TermString : std::uint8_t {
  Clear,           // clear: home and clear the screen
  ClearToEol,      // el
  ClearToEos,      // ed
  ColumnAddress,   // hpa(column)
  CursorAddress,   // cup(row, column)
  CursorRight,     // cuf1
  DeleteLine,      // dl1
  EnterBlink,      // blink
  EraseChars,      // ech(count)
  ExitAttributes,  // sgr0
  InsertLine,      // il1
  ParmDeleteLine,  // dl(count)
  ParmInsertLine,  // il(count)
  ParmRightCursor, // cuf(count)
  RepeatChar,      // rep(char, count)
  SetBackground,   // setab(colour)
  SetForeground,   // setaf(colour)
  kCount,
};

struct TerminalCapabilities {
  static constexpr std::size_t kStrings = static_cast<std::size_t>(TermString::kCount);
  // More than every string the renderer uses in any entry shipped with ncurses takes.
  static constexpr std::size_t kTextBytes = 1024;

  bool backColourErase = false;  // bce: erasing fills with the current background colour
  int colours = 0;               // colors: how many setaf and setab can select, 0 when not given

  std::string_view Get(TermString name) const {
    const auto index = static_cast<std::size_t>(name);
    return std::string_view(text.data() + offset[index], length[index]);
  }
  bool Has(TermString name) const { return length[static_cast<std::size_t>(name)] != 0; }

  std::array<std::uint16_t, kStrings> offset{};
  std::array<std::uint16_t, kStrings> length{};  // 0: absent
  std::array<char, kTextBytes> text{};
};

// Fills `capabilities` from a compiled entry; false, and `capabilities` empty, when the bytes are
// not a well-formed entry of either format.
bool ParseTerminfo(std::string_view bytes, TerminalCapabilities& capabilities);

}  // namespace kestrun
