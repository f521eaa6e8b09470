#pragma once
// Eight cells of a row at a step for a glyph run: how many of them from a column on go out each
// as its own code byte, and whether a few cells are all printable ASCII in one colour. Most of
// what a frame changes is such text, and one byte per cell is then all a run has to write.

#include <bit>
#include <cstdint>

#include "console/screen.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrun {

// The cells from `column` (1-based: cells[column - 1], marks[column]) that a glyph run in
// `attribute` (a cell word's high byte, the word being code | attribute << 8) writes as their
// own code byte, in a row and at most eight: each changed and either a glyph 0x21..0x7e in
// `attribute` that differs from the cell after it (one like it may start a repeat), or a blank
// ' ' in `attribute` whose next cell is changed and not blank (' ' or 0). Their codes go to `to`;
// up to eight bytes are written there whatever the count. Reads the cells of columns
// column..column + 8 and the marks of column..column + 8, which must be there.
inline int CodeBytesByCells(const Cell* cells, const bool* marks, int column, unsigned attribute, char* to) {
  int count = 0;
  for (; count < 8; ++count) {
    const int at = column + count;
    const unsigned here = cells[at - 1].code | static_cast<unsigned>(cells[at - 1].attribute) << 8;
    const unsigned after = cells[at].code | static_cast<unsigned>(cells[at].attribute) << 8;
    const unsigned own = here ^ attribute;
    const bool glyph = own >= 0x21u && own <= 0x7eu && after != here;
    const bool blank = own == 0x20u && (after & 0xdfu) != 0 && marks[at + 1];
    if (!marks[at] || !(glyph || blank)) break;
    to[count] = static_cast<char>(own);
  }
  return count;
}

// The same eight cells at once where the processor has SSE2: a cell is a 16-bit lane.
inline int CodeBytes(const Cell* cells, const bool* marks, int column, unsigned attribute, char* to) {
#if defined(__SSE2__)
  static_assert(sizeof(Cell) == 2 && sizeof(bool) == 1, "cells are lanes, marks bytes");
  const __m128i zero = _mm_setzero_si128();
  const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + column - 1));
  const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + column));
  const __m128i marked = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(marks + column)), zero);
  const __m128i nextMarked = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(marks + column + 1)), zero);
  // In another colour a lane has high bits set: as a signed lane it is then negative or above 0xff.
  const __m128i own = _mm_xor_si128(here, _mm_set1_epi16(static_cast<short>(attribute)));
  const __m128i glyph = _mm_andnot_si128(_mm_cmpeq_epi16(here, after),
                                         _mm_and_si128(_mm_cmpgt_epi16(own, _mm_set1_epi16(0x20)),
                                                       _mm_cmplt_epi16(own, _mm_set1_epi16(0x7f))));
  const __m128i afterBlankOrKept = _mm_or_si128(_mm_cmpeq_epi16(_mm_and_si128(after, _mm_set1_epi16(0xdf)), zero),
                                                _mm_cmpeq_epi16(nextMarked, zero));
  const __m128i blank = _mm_andnot_si128(afterBlankOrKept, _mm_cmpeq_epi16(own, _mm_set1_epi16(0x20)));
  const __m128i taken = _mm_andnot_si128(_mm_cmpeq_epi16(marked, zero), _mm_or_si128(glyph, blank));
  const unsigned lanes = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(taken, zero)));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(_mm_and_si128(own, _mm_set1_epi16(0xff)), zero));
  return std::countr_zero(~lanes);
#else
  return CodeBytesByCells(cells, marks, column, attribute, to);
#endif
}

// Of the eight columns from `column` (cells[column - 1] on, marks[column] on), how many in a row
// are each changed and hold a glyph outside printable ASCII (code 0x01..0x1f or 0x7f..0xff) in
// `attribute`: lines, boxes and shades, which a glyph run writes one after another.
inline int OtherGlyphsByCells(const Cell* cells, const bool* marks, int column, unsigned attribute) {
  int count = 0;
  for (; count < 8; ++count) {
    const Cell& cell = cells[column - 1 + count];
    const unsigned own = (cell.code | static_cast<unsigned>(cell.attribute) << 8) ^ attribute;
    if (!marks[column + count] || own == 0 || own > 0xffu || (own >= 0x20u && own <= 0x7eu)) break;
  }
  return count;
}

// The same eight cells at once where the processor has SSE2.
inline int OtherGlyphs(const Cell* cells, const bool* marks, int column, unsigned attribute) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i own = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + column - 1)),
                                    _mm_set1_epi16(static_cast<short>(attribute)));
  const __m128i kept = _mm_cmpeq_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(marks + column)), zero), zero);
  // In another colour a lane has high bits set: as a signed lane it is then negative or above 0xff.
  const __m128i code = _mm_and_si128(_mm_cmpgt_epi16(own, zero), _mm_cmplt_epi16(own, _mm_set1_epi16(0x100)));
  const __m128i printable = _mm_and_si128(_mm_cmpgt_epi16(own, _mm_set1_epi16(0x1f)), _mm_cmplt_epi16(own, _mm_set1_epi16(0x7f)));
  const __m128i taken = _mm_andnot_si128(_mm_or_si128(kept, printable), code);
  const unsigned lanes = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(taken, zero)));
  return std::countr_zero(~lanes);
#else
  return OtherGlyphsByCells(cells, marks, column, attribute);
#endif
}

// Whether the first `count` (up to eight) of eight cells from `cells` are each printable ASCII
// 0x20..0x7e in `attribute` (a cell word's high byte): one byte each in either glyph mode.
inline bool PlainInColoursByCells(const Cell* cells, int count, unsigned attribute) {
  for (int index = 0; index < count; ++index) {
    const unsigned own = (cells[index].code | static_cast<unsigned>(cells[index].attribute) << 8) ^ attribute;
    if (own < 0x20u || own > 0x7eu) return false;
  }
  return true;
}

// The same eight cells at once where the processor has SSE2; all eight are read.
inline bool PlainInColours(const Cell* cells, int count, unsigned attribute) {
#if defined(__SSE2__)
  const __m128i own = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells)),
                                    _mm_set1_epi16(static_cast<short>(attribute)));
  const __m128i plain = _mm_and_si128(_mm_cmpgt_epi16(own, _mm_set1_epi16(0x1f)), _mm_cmplt_epi16(own, _mm_set1_epi16(0x7f)));
  const unsigned lanes = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(plain, _mm_setzero_si128())));
  return (~lanes & ((1u << count) - 1)) == 0;
#else
  return PlainInColoursByCells(cells, count, attribute);
#endif
}

// The codes of the eight cells from `cells` as eight bytes at `to`, for cells PlainInColours
// found to be their own glyphs.
inline void PutCodesByCells(const Cell* cells, char* to) {
  for (int index = 0; index < 8; ++index) to[index] = static_cast<char>(cells[index].code);
}

// The same at once where the processor has SSE2.
inline void PutCodes(const Cell* cells, char* to) {
#if defined(__SSE2__)
  const __m128i codes = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells)), _mm_set1_epi16(0xff));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(codes, _mm_setzero_si128()));
#else
  PutCodesByCells(cells, to);
#endif
}

}  // namespace kestrun
