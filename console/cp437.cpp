#include "console/cp437.h"

#include <array>

namespace kestrun {

namespace {

// Code points for codes 0-31 and 127-255; 32-126 are ASCII. Code 0 is shown as a blank.
constexpr char16_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr char16_t kHigh[129] = {
    0x2302,  // 127
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// ASCII stand-ins for codes 0-31 and 127-255.
constexpr char kLowAscii[] = " @@****o*o**+**+><|!PS-|^v><L-^v";
// The pieces join into one string: code 127 first, then sixteen codes a row from 128 on. Code 179
// is index 52, the fourth character of the row for 176 to 191, a '|'.
constexpr char kHighAscii[] =
    "^"
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--//!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFTOd8fen"
    "=+><||/=o..vn2# ";

// Expects 0 to 255. The upper table starts at 127, so 255 reads its last entry, index 128.
constexpr char32_t CodePointOf(int code) {
  if (code < 32) return kLow[code];
  if (code < 127) return static_cast<char32_t>(code);
  return kHigh[code - 127];
}

// Three bytes are enough because both tables hold 16-bit values. For example 0x2502 splits into 2,
// 0x14 and 0x02, giving E2 94 82. Bytes past the length stay zero.
constexpr Cp437Glyph Encode(char32_t cp) {
  Cp437Glyph glyph;
  if (cp < 0x80) {
    glyph.bytes[0] = static_cast<char>(cp);
    glyph.length = 1;
  } else if (cp < 0x800) {
    glyph.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    glyph.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    glyph.length = 2;
  } else {
    glyph.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    glyph.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    glyph.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    glyph.length = 3;
  }
  return glyph;
}

constexpr std::array<Cp437Glyph, 256> MakeGlyphs() {
  std::array<Cp437Glyph, 256> glyphs{};
  for (int code = 0; code < 256; ++code) glyphs[code] = Encode(CodePointOf(code));
  return glyphs;
}

constexpr std::array<Cp437Glyph, 256> kGlyphs = MakeGlyphs();

static_assert(sizeof(kLowAscii) == 33 && sizeof(kHighAscii) == 130);

constexpr char AsciiOf(int code) {
  if (code < 32) return kLowAscii[code];
  if (code < 127) return static_cast<char>(code);
  return kHighAscii[code - 127];
}

constexpr std::array<Cp437Glyph, 256> MakeAsciiGlyphs() {
  std::array<Cp437Glyph, 256> glyphs{};
  for (int code = 0; code < 256; ++code) glyphs[code] = Cp437Glyph{{AsciiOf(code)}, 1};
  return glyphs;
}

constexpr std::array<Cp437Glyph, 256> kAsciiGlyphs = MakeAsciiGlyphs();

constexpr std::array<std::uint8_t, 256> LengthsOf(const std::array<Cp437Glyph, 256>& glyphs) {
  std::array<std::uint8_t, 256> lengths{};
  for (int code = 0; code < 256; ++code) lengths[code] = glyphs[code].length;
  return lengths;
}

constexpr std::array<std::uint8_t, 256> kGlyphLengths = LengthsOf(kGlyphs);
constexpr std::array<std::uint8_t, 256> kAsciiGlyphLengths = LengthsOf(kAsciiGlyphs);

}  // namespace

std::string_view Cp437Utf8(std::uint8_t code) {
  const Cp437Glyph& glyph = kGlyphs[code];
  return std::string_view(glyph.bytes.data(), glyph.length);
}

char Cp437Ascii(std::uint8_t code) { return AsciiOf(code); }

const std::array<Cp437Glyph, 256>& Cp437Glyphs(bool utf8) { return utf8 ? kGlyphs : kAsciiGlyphs; }

const std::array<std::uint8_t, 256>& Cp437GlyphLengths(bool utf8) { return utf8 ? kGlyphLengths : kAsciiGlyphLengths; }

char32_t Cp437CodePoint(std::uint8_t code) { return CodePointOf(code); }

int Cp437FromCodePoint(char32_t codePoint) {
  // Settles the space as 32, although code 0 has the same code point.
  if (codePoint >= 32 && codePoint < 127) return static_cast<int>(codePoint);
  // Codes 32 to 126 are skipped as already answered. A control code point such as 10 matches no
  // entry and gives -1.
  for (int code = 1; code < 256; ++code)
    if ((code < 32 || code >= 127) && CodePointOf(code) == codePoint) return code;
  return -1;
}

}  // namespace kestrun
