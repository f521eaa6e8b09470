#pragma once
// The attribute that most blank cells of the rows a clear takes in have: the colour it clears
// the terminal in. Asked once a clear, over every cell of those rows, so the cells go eight at a
// time where the processor has SSE2, and only the attributes met are looked through for the most.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "console/row_bits.h"
#include "console/screen.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrun {

// A cell at a time: the attribute with the most blanks among `count` cells, the lowest of those
// with as many, 0 where no cell is blank.
inline std::uint8_t MostBlanksAttributeCellByCell(const Cell* cells, int count) {
  std::array<int, 256> counts{};
  for (int index = 0; index < count; ++index) counts[cells[index].attribute] += BlankCode(cells[index].code);
  return static_cast<std::uint8_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// The same, `count` a multiple of eight. Runs of cells in one attribute, as frames are mostly made
// of, are counted eight cells a step into per-lane counts, added to the attribute's at the run's
// end; a group of eight in more than one attribute goes a cell at a time.
inline std::uint8_t MostBlanksAttributeOfCells(const Cell* cells, int count) {
#if defined(__SSE2__)
  static_assert(sizeof(Cell) == 2, "a cell is a 16-bit lane, its code the low byte");
  std::array<int, 256> counts{};
  std::array<std::uint64_t, 4> met{};  // the attributes counted, a bit each
  const auto meet = [&](unsigned attribute) { met[attribute >> 6] |= std::uint64_t{1} << (attribute & 63); };
  const __m128i attributeBits = _mm_set1_epi16(static_cast<short>(0xff00)), codeBits = _mm_set1_epi16(0x00df);
  const __m128i zero = _mm_setzero_si128();
  unsigned attribute = count > 0 ? cells[0].attribute : 0;
  meet(attribute);  // each later run's attribute is met in the group it starts in
  __m128i expected = _mm_set1_epi16(static_cast<short>(attribute << 8));
  __m128i lanes = zero;  // per lane, minus the run's blanks (a lane counts at most count / 8)
  const auto addUp = [&] {
    __m128i sums = _mm_madd_epi16(lanes, _mm_set1_epi16(-1));
    sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(1, 0, 3, 2)));
    sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(2, 3, 0, 1)));
    counts[attribute] += _mm_cvtsi128_si32(sums);
    lanes = zero;
  };
  const auto load = [&](int at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + at)); };
  const auto inRun = [&](__m128i eight) { return _mm_cmpeq_epi16(_mm_and_si128(eight, attributeBits), expected); };
  const auto blanks = [&](__m128i eight) { return _mm_cmpeq_epi16(_mm_and_si128(eight, codeBits), zero); };
  const auto group = [&](int at) {
    const __m128i eight = load(at);
    if (_mm_movemask_epi8(inRun(eight)) == 0xffff) {
      lanes = _mm_add_epi16(lanes, blanks(eight));
      return;
    }
    addUp();
    for (int index = at; index < at + 8; ++index) {
      counts[cells[index].attribute] += BlankCode(cells[index].code);
      meet(cells[index].attribute);
    }
    attribute = cells[at + 7].attribute;
    expected = _mm_set1_epi16(static_cast<short>(attribute << 8));
  };
  // Sixteen cells a step while the run goes on.
  int at = 0;
  for (; at + 16 <= count; at += 16) {
    const __m128i first = load(at), second = load(at + 8);
    if (_mm_movemask_epi8(_mm_and_si128(inRun(first), inRun(second))) == 0xffff) {
      lanes = _mm_add_epi16(lanes, _mm_add_epi16(blanks(first), blanks(second)));
      continue;
    }
    group(at);
    group(at + 8);
  }
  for (; at < count; at += 8) group(at);
  addUp();
  // Attributes not met have none; through those met from the lowest, only more takes over.
  unsigned most = 0;
  int mostCount = 0;
  for (unsigned word = 0; word < met.size(); ++word)
    for (std::uint64_t bits = met[word]; bits != 0; bits &= bits - 1) {
      const unsigned candidate = word * 64 + static_cast<unsigned>(std::countr_zero(bits));
      if (counts[candidate] > mostCount) most = candidate, mostCount = counts[candidate];
    }
  return static_cast<std::uint8_t>(most);
#else
  return MostBlanksAttributeCellByCell(cells, count);
#endif
}

}  // namespace kestrun
