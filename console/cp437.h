#pragma once
// Code page 437: how each of the 256 codes looks, as a UTF-8 glyph or, where the terminal cannot
// show UTF-8, as the nearest plain ASCII character.

#include <array>
#include <cstdint>
#include <string_view>

#include "console/byte_buffer.h"

namespace kestrun {

// The glyph of `code` in UTF-8. Every code has one, control codes included, so that no byte of
// the screen ever reaches a terminal as a control character.
std::string_view Cp437Utf8(std::uint8_t code);
// A printable ASCII stand-in for `code` (a box corner becomes '+', a line '-' '=' or '|').
char Cp437Ascii(std::uint8_t code);
// The Unicode code point code 437 shows for `code`.
char32_t Cp437CodePoint(std::uint8_t code);
// The code whose glyph is `codePoint`, or -1 when code page 437 has none.
int Cp437FromCodePoint(char32_t codePoint);

// A glyph's bytes, the first `length` of them used: four bytes can be copied whole.
struct Cp437Glyph {
  std::array<char, 4> bytes{};
  std::uint8_t length = 0;
};
// Every code's glyph as PutCp437Glyph puts it, as UTF-8 or as the ASCII stand-ins, for code that
// puts many glyphs at once.
const std::array<Cp437Glyph, 256>& Cp437Glyphs(bool utf8);
// The lengths of those glyphs, code by code, as one table.
const std::array<std::uint8_t, 256>& Cp437GlyphLengths(bool utf8);

// Puts the glyph of `code`: printable ASCII as itself, any other code as its UTF-8 glyph or, when
// `utf8` is false, as its ASCII stand-in.
inline void PutCp437Glyph(std::uint8_t code, bool utf8, ByteWriter& out) {
  if (code >= 0x20 && code < 0x7f) {
    out.Put(static_cast<char>(code));
  } else if (utf8) {
    out.Put(Cp437Utf8(code));
  } else {
    out.Put(Cp437Ascii(code));
  }
}

}  // namespace kestrun
