#pragma once
// Where a run of like cells in a screen row ends: the cells as words (the code in the low byte,
// the attribute in the high), found a few cells at a step, as the renderer's blank runs ask.

#include <bit>
#include <cstdint>
#include <cstring>

#include "console/screen.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrun {

// The column up to which the cells after column `end` (from cells[end] on) all have
// (word & mask) == value: `end` where cells[end] has not, kScreenColumns where all have. Four
// cells at a step as one number where the machine is little-endian, else one at a time.
inline int CellRunEndByWords(const Cell* cells, int end, unsigned mask, unsigned value) {
  static_assert(sizeof(Cell) == 2, "four cells are eight bytes");
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kLanes = 0x0001000100010001;  // a one in each cell's lane
    for (; end + 4 <= kScreenColumns; end += 4) {
      std::uint64_t words;
      std::memcpy(&words, cells + end, sizeof words);
      const std::uint64_t differ = (words & (kLanes * mask)) ^ (kLanes * value);
      if (differ != 0) return end + std::countr_zero(differ) / 16;
    }
  }
  while (end < kScreenColumns && ((cells[end].code | static_cast<unsigned>(cells[end].attribute) << 8) & mask) == value) ++end;
  return end;
}

// The same eight cells at a step where the processor has SSE2.
inline int CellRunEnd(const Cell* cells, int end, unsigned mask, unsigned value) {
#if defined(__SSE2__)
  const __m128i masks = _mm_set1_epi16(static_cast<short>(mask)), values = _mm_set1_epi16(static_cast<short>(value));
  for (; end + 8 <= kScreenColumns; end += 8) {
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + end));
    const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(words, masks), values)));
    if (same != 0xffffu) return end + std::countr_zero(~same) / 2;
  }
  while (end < kScreenColumns && ((cells[end].code | static_cast<unsigned>(cells[end].attribute) << 8) & mask) == value) ++end;
  return end;
#else
  return CellRunEndByWords(cells, end, mask, value);
#endif
}

}  // namespace kestrun
