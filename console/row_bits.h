#pragma once
// One bit per column of a screen row (bit 0 for column 1), so that the renderer weighs a row's
// cells a word at a time: runs, counts and the cells of a kind are a few word operations each.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console/screen.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrun {

// A blank cell's code: ' ' or 0 (code 0 shows as a blank too), which differ only in bit 5.
constexpr bool BlankCode(std::uint8_t code) { return (code & 0xdf) == 0; }

struct RowBits {
  static_assert(kScreenColumns > 64 && kScreenColumns <= 128, "a row takes two words");
  std::uint64_t low = 0;   // columns 1..64
  std::uint64_t high = 0;  // columns 65..80; the bits above column 80 stay clear

  friend constexpr RowBits operator&(RowBits a, RowBits b) { return {a.low & b.low, a.high & b.high}; }
  friend constexpr RowBits operator|(RowBits a, RowBits b) { return {a.low | b.low, a.high | b.high}; }
  // The columns not set, up to column 80.
  constexpr RowBits Inverted() const {
    return {~low, ~high & ((std::uint64_t{1} << (kScreenColumns - 64)) - 1)};
  }
  // Each column set where the column to its left is (column 1 never).
  constexpr RowBits FromLeft() const { return {low << 1, (high << 1) | (low >> 63)}; }
  // Each column set where the column to its right is (column 80 never).
  constexpr RowBits FromRight() const { return {(low >> 1) | (high << 63), high >> 1}; }
  constexpr bool Any() const { return (low | high) != 0; }
  // The columns from index `index` (0 for column 1, up to kScreenColumns) on.
  static constexpr RowBits FromIndex(int index) {
    constexpr std::uint64_t kHighColumns = (std::uint64_t{1} << (kScreenColumns - 64)) - 1;
    if (index < 64) return {~std::uint64_t{0} << index, kHighColumns};
    return {0, (~std::uint64_t{0} << (index - 64)) & kHighColumns};
  }
  // The lowest and the highest column index set; only where Any().
  int Lowest() const { return low != 0 ? std::countr_zero(low) : 64 + std::countr_zero(high); }
  int Highest() const { return high != 0 ? 127 - std::countl_zero(high) : 63 - std::countl_zero(low); }
  // The lowest column index set (0 for column 1), which is then cleared; only where Any().
  int TakeLowest() {
    if (low != 0) {
      const int index = std::countr_zero(low);
      low &= low - 1;
      return index;
    }
    const int index = 64 + std::countr_zero(high);
    high &= high - 1;
    return index;
  }
  // Counted in pairs and nibbles rather than with an instruction the baseline lacks: the two
  // words' nibbles (at most 4 each) are summed as nibbles, then as bytes (at most 16 each), whose
  // sum one multiplication gathers into the top byte.
  constexpr int Count() const {
    const std::uint64_t nibbles = NibbleCounts(low) + NibbleCounts(high);
    const std::uint64_t bytes = (nibbles & 0x0f0f0f0f0f0f0f0fu) + ((nibbles >> 4) & 0x0f0f0f0f0f0f0f0fu);
    return static_cast<int>((bytes * 0x0101010101010101u) >> 56);
  }

 private:
  // Each nibble of `word` replaced by the count of its bits.
  static constexpr std::uint64_t NibbleCounts(std::uint64_t word) {
    word -= (word >> 1) & 0x5555555555555555u;
    return (word & 0x3333333333333333u) + ((word >> 2) & 0x3333333333333333u);
  }
};

// The bits of kScreenColumns flags (bytes each 0 or 1, as bools are), eight at a step: with the
// flags of a word as its bytes, one multiplication gathers each byte's low bit into the top byte.
inline RowBits PackRowByWords(const std::uint8_t* flags) {
  static_assert(kScreenColumns % 8 == 0, "whole words of flags");
  RowBits bits;
  for (std::size_t at = 0; at < kScreenColumns; at += 8) {
    std::uint64_t gathered = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::uint64_t word;
      std::memcpy(&word, flags + at, sizeof word);
      gathered = (word * 0x0102040810204080u) >> 56;
    } else {
      for (std::size_t index = 0; index < 8; ++index) gathered |= std::uint64_t{flags[at + index]} << index;
    }
    if (at < 64) {
      bits.low |= gathered << at;
    } else {
      bits.high |= gathered << (at - 64);
    }
  }
  return bits;
}

// The same sixteen at a step where the processor has SSE2 (every x86-64 does).
inline RowBits PackRow(const std::uint8_t* flags) {
#if defined(__SSE2__)
  static_assert(kScreenColumns == 80, "five steps of sixteen flags");
  std::uint64_t words[kScreenColumns / 16];
  for (std::size_t step = 0; step < kScreenColumns / 16; ++step) {
    const __m128i ones = _mm_loadu_si128(reinterpret_cast<const __m128i*>(flags + 16 * step));
    words[step] = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_slli_epi16(ones, 7)));
  }
  return RowBits{words[0] | words[1] << 16 | words[2] << 32 | words[3] << 48, words[4]};
#else
  return PackRowByWords(flags);
#endif
}

inline RowBits PackRow(const bool* flags) {
  static_assert(sizeof(bool) == 1, "bools read as bytes");
  return PackRow(reinterpret_cast<const std::uint8_t*>(flags));
}

// The cells of a row whose word (the code in the low byte, the attribute in the high) has
// (word & mask) == value, a cell at a time.
inline RowBits CellsWhereByFlags(const Cell* cells, std::uint16_t mask, std::uint16_t value) {
  std::array<std::uint8_t, kScreenColumns> flags;
  for (std::size_t index = 0; index < kScreenColumns; ++index)
    flags[index] = ((cells[index].code | cells[index].attribute << 8) & mask) == value;
  return PackRowByWords(flags.data());
}

// The same sixteen cells at a step where the processor has SSE2.
inline RowBits CellsWhere(const Cell* cells, std::uint16_t mask, std::uint16_t value) {
#if defined(__SSE2__)
  static_assert(sizeof(Cell) == 2 && kScreenColumns == 80, "five steps of sixteen cells");
  const __m128i masks = _mm_set1_epi16(static_cast<short>(mask)), values = _mm_set1_epi16(static_cast<short>(value));
  auto where = [&](const Cell* at) {
    return _mm_cmpeq_epi16(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), masks), values);
  };
  std::uint64_t words[5];
  for (std::size_t step = 0; step < 5; ++step)
    words[step] = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_packs_epi16(where(cells + 16 * step), where(cells + 16 * step + 8))));
  return RowBits{words[0] | words[1] << 16 | words[2] << 32 | words[3] << 48, words[4]};
#else
  return CellsWhereByFlags(cells, mask, value);
#endif
}

// Whether a cell that holds `hold` does not yet look like `want` (1) or does (0): it does where it
// holds the same glyph in the same colours, or, where it was erased (`erased` 1) rather than
// written, a blank on the same background (the terminal puts its own foreground there, unseen on a
// blank). A blank written is written in its own colours, so that the terminal's cells keep the
// screen's attributes wherever it wrote them. Without branches and on bytes.
inline std::uint8_t LooksOther(const Cell& want, const Cell& hold, std::uint8_t erased) {
  const std::uint8_t same = ((want.code ^ hold.code) | (want.attribute ^ hold.attribute)) == 0;
  const std::uint8_t blanks = BlankCode(want.code) & BlankCode(hold.code);
  const std::uint8_t oneBack = ((want.attribute ^ hold.attribute) & 0x70) == 0;
  return (same | (erased & blanks & oneBack)) ^ 1;
}

// LooksOther of each cell of a row into `changed`, the same as bits returned, a cell at a time.
inline RowBits ChangedCellsByFlags(const Cell* want, const Cell* hold, const std::uint8_t* erased, std::uint8_t* changed) {
  for (std::size_t index = 0; index < kScreenColumns; ++index) changed[index] = LooksOther(want[index], hold[index], erased[index]);
  return PackRowByWords(changed);
}

// The same sixteen cells at a step where the processor has SSE2: a cell is a 16-bit lane, and a
// pair of blanks on one background has no bit of 0x00df set in want | hold, nor of 0x7000 in
// want ^ hold.
inline RowBits ChangedCells(const Cell* want, const Cell* hold, const std::uint8_t* erased, std::uint8_t* changed) {
#if defined(__SSE2__)
  static_assert(sizeof(Cell) == 2 && kScreenColumns == 80, "five steps of sixteen cells");
  auto load = [](const void* at) { return _mm_loadu_si128(static_cast<const __m128i*>(at)); };
  const __m128i codeBits = _mm_set1_epi16(0x00df), backBits = _mm_set1_epi16(0x7000), zero = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi8(1);
  // Per lane all ones where the pair is the same cell, and where it is a blank pair on one background.
  auto same = [&](__m128i a, __m128i b) { return _mm_cmpeq_epi16(a, b); };
  auto blankPair = [&](__m128i a, __m128i b) {
    const __m128i apart = _mm_or_si128(_mm_and_si128(_mm_or_si128(a, b), codeBits), _mm_and_si128(_mm_xor_si128(a, b), backBits));
    return _mm_cmpeq_epi16(apart, zero);
  };
  std::uint64_t words[5];
  for (std::size_t step = 0; step < 5; ++step) {
    const std::size_t at = 16 * step;
    const __m128i want0 = load(want + at), want1 = load(want + at + 8), hold0 = load(hold + at), hold1 = load(hold + at + 8);
    const __m128i written = _mm_cmpeq_epi8(load(erased + at), zero);
    const __m128i looksSame = _mm_or_si128(_mm_packs_epi16(same(want0, hold0), same(want1, hold1)),
                                           _mm_andnot_si128(written, _mm_packs_epi16(blankPair(want0, hold0), blankPair(want1, hold1))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(changed + at), _mm_andnot_si128(looksSame, ones));
    words[step] = static_cast<std::uint16_t>(~_mm_movemask_epi8(looksSame));
  }
  return RowBits{words[0] | words[1] << 16 | words[2] << 32 | words[3] << 48, words[4]};
#else
  return ChangedCellsByFlags(want, hold, erased, changed);
#endif
}

// What weighing asks of a row of cells first: the cells whose code is below 0x20 or above 0x7e,
// where `wide` (their glyphs may take more than one byte), and the cells whose attribute differs
// from that of the cell to their left (column 1 never).
struct CellKinds {
  RowBits wide;
  RowBits recolour;
};

// A cell at a time, through flags.
inline CellKinds KindsOfByFlags(const Cell* cells, bool wide) {
  std::array<std::uint8_t, kScreenColumns> wideFlags, recolourFlags;
  const std::uint8_t any = wide;
  for (std::size_t index = 0; index < kScreenColumns; ++index) {
    const std::uint8_t code = cells[index].code;
    wideFlags[index] = any & ((code < 0x20) | (code >= 0x7f));
    recolourFlags[index] = index > 0 && cells[index].attribute != cells[index - 1].attribute;
  }
  return {PackRowByWords(wideFlags.data()), PackRowByWords(recolourFlags.data())};
}

#if defined(__SSE2__)
// The codes of sixteen cells in the bytes of one register.
inline __m128i CodesOf(const Cell* cells) {
  static_assert(sizeof(Cell) == 2, "a cell is a 16-bit lane, its code the low byte");
  const __m128i codeBits = _mm_set1_epi16(0xff);
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells));
  const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 8));
  return _mm_packus_epi16(_mm_and_si128(first, codeBits), _mm_and_si128(second, codeBits));
}
#endif

// Sixteen cells at a step where the processor has SSE2: the codes and the attributes of a step
// each packed into the bytes of one register; printable ASCII, moved to -128..-34, is what one
// signed comparison tells apart.
inline CellKinds KindsOf(const Cell* cells, bool wide) {
#if defined(__SSE2__)
  static_assert(sizeof(Cell) == 2 && kScreenColumns == 80, "five steps of sixteen cells");
  const __m128i toPrintable = _mm_set1_epi8(0x60), printableTop = _mm_set1_epi8(-34);
  std::uint64_t wideWords[5], recolourWords[5];
  __m128i before = _mm_setzero_si128();  // the attributes of the step before
  for (std::size_t step = 0; step < 5; ++step) {
    const Cell* at = cells + 16 * step;
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 8));
    const __m128i attributes = _mm_packus_epi16(_mm_srli_epi16(first, 8), _mm_srli_epi16(second, 8));
    // Column 1 is its own left neighbour.
    if (step == 0) before = _mm_slli_si128(attributes, 15);
    const __m128i lefts = _mm_or_si128(_mm_slli_si128(attributes, 1), _mm_srli_si128(before, 15));
    before = attributes;
    wideWords[step] = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_add_epi8(CodesOf(at), toPrintable), printableTop)));
    recolourWords[step] = static_cast<std::uint16_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(attributes, lefts)));
  }
  auto join = [](const std::uint64_t* words) {
    return RowBits{words[0] | words[1] << 16 | words[2] << 32 | words[3] << 48, words[4]};
  };
  // Where no glyph is wide, none is.
  return {wide ? join(wideWords) : RowBits{}, join(recolourWords)};
#else
  return KindsOfByFlags(cells, wide);
#endif
}

// The cells whose code is 0xb0..0xdf, the lines and blocks, whose glyphs are all of one length:
// a cell at a time.
inline RowBits LinesOfByFlags(const Cell* cells) {
  std::array<std::uint8_t, kScreenColumns> flags;
  for (std::size_t index = 0; index < kScreenColumns; ++index) flags[index] = cells[index].code >= 0xb0 && cells[index].code <= 0xdf;
  return PackRowByWords(flags.data());
}

// The same sixteen at a step where the processor has SSE2, the codes moved so that those are
// -128..-81.
inline RowBits LinesOf(const Cell* cells) {
#if defined(__SSE2__)
  static_assert(kScreenColumns == 80, "five steps of sixteen cells");
  const __m128i toLines = _mm_set1_epi8(-0x30), linesTop = _mm_set1_epi8(-80);
  std::uint64_t words[5];
  for (std::size_t step = 0; step < 5; ++step)
    words[step] = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmplt_epi8(_mm_add_epi8(CodesOf(cells + 16 * step), toLines), linesTop)));
  return RowBits{words[0] | words[1] << 16 | words[2] << 32 | words[3] << 48, words[4]};
#else
  return LinesOfByFlags(cells);
#endif
}

// The blanks of a row of cells (code 0x00 or 0x20) on each background (attribute bits 4 to 6).
struct BackgroundBlanks {
  std::array<std::uint8_t, 8> on{};
  int count = 0;
};

// Most rows have their blanks on one or two backgrounds: the lowest and the highest among them,
// found without branches, tell which.
struct BlankSpread {
  int count = 0;
  std::uint8_t lowest = 0xff, highest = 0;  // as attribute bits
};

inline BlankSpread BlankSpreadOf(const Cell* cells) {
  std::uint8_t blanks = 0, lowest = 0xff, highest = 0;
  for (std::size_t index = 0; index < kScreenColumns; ++index) {
    const std::uint8_t back = cells[index].attribute & 0x70, blank = BlankCode(cells[index].code);
    blanks = static_cast<std::uint8_t>(blanks + blank);
    lowest = std::min(lowest, static_cast<std::uint8_t>(back | static_cast<std::uint8_t>(blank - 1)));
    highest = std::max(highest, static_cast<std::uint8_t>(back & static_cast<std::uint8_t>(-blank)));
  }
  return {blanks, lowest, highest};
}

// A cell at a time past the spread: those on the two, and only where that is not all of them,
// each on its own.
inline BackgroundBlanks BackgroundBlanksByCells(const Cell* cells) {
  const BlankSpread spread = BlankSpreadOf(cells);
  BackgroundBlanks counts;
  counts.count = spread.count;
  if (spread.count == 0) return counts;
  if (spread.lowest == spread.highest) {
    counts.on[spread.lowest >> 4] = static_cast<std::uint8_t>(spread.count);
    return counts;
  }
  std::uint8_t onLowest = 0, onHighest = 0;
  for (std::size_t index = 0; index < kScreenColumns; ++index) {
    const std::uint8_t back = cells[index].attribute & 0x70, blank = BlankCode(cells[index].code);
    onLowest = static_cast<std::uint8_t>(onLowest + (blank & (back == spread.lowest)));
    onHighest = static_cast<std::uint8_t>(onHighest + (blank & (back == spread.highest)));
  }
  if (onLowest + onHighest == spread.count) {
    counts.on[spread.lowest >> 4] = onLowest;
    counts.on[spread.highest >> 4] = onHighest;
    return counts;
  }
  for (std::size_t index = 0; index < kScreenColumns; ++index)
    if (BlankCode(cells[index].code)) ++counts.on[(cells[index].attribute >> 4) & 7];
  return counts;
}

// Past the spread eight cells at a step where the processor has SSE2, a cell a 16-bit lane of
// its background and the code's bits that a blank lacks: a pass counts the blanks on one
// background and finds the next higher one among the cells, from the lowest on; those on the
// highest are what is left.
inline BackgroundBlanks BackgroundBlanksOf(const Cell* cells) {
#if defined(__SSE2__)
  static_assert(sizeof(Cell) == 2 && kScreenColumns % 8 == 0, "whole steps of eight cells");
  const BlankSpread spread = BlankSpreadOf(cells);
  BackgroundBlanks counts;
  counts.count = spread.count;
  if (spread.count == 0) return counts;
  // Lanes folded into lane 0 by halves.
  auto fold = [](__m128i lanes, auto join) {
    lanes = join(lanes, _mm_shuffle_epi32(lanes, 0x4e));
    lanes = join(lanes, _mm_shuffle_epi32(lanes, 0xb1));
    lanes = join(lanes, _mm_shufflelo_epi16(lanes, 0xb1));
    return static_cast<std::uint16_t>(_mm_cvtsi128_si32(lanes));
  };
  const __m128i kept = _mm_set1_epi16(0x70df);
  const int high = spread.highest << 8;
  int left = spread.count;
  for (int back = spread.lowest << 8; back != high;) {
    // Lanes moved so that those above `back` with any code on it come first as signed lanes:
    // the least of them is the next background with blanks, or one without (a code on it),
    // past which a pass looks again.
    int above = back | 0xff, next = 0;
    __m128i on = _mm_set1_epi16(static_cast<short>(back));
    __m128i here = _mm_setzero_si128();
    do {
      const __m128i past = _mm_set1_epi16(static_cast<short>(0x7fff - above));
      __m128i least = _mm_set1_epi16(0x7fff);
      for (std::size_t at = 0; at < kScreenColumns; at += 8) {
        const __m128i eight = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + at)), kept);
        here = _mm_sub_epi16(here, _mm_cmpeq_epi16(eight, on));
        least = _mm_min_epi16(least, _mm_add_epi16(eight, past));
      }
      next = static_cast<std::uint16_t>(fold(least, [](__m128i a, __m128i b) { return _mm_min_epi16(a, b); }) - (0x7fff - above));
      above = next | 0xff;
      on = _mm_set1_epi16(-1);  // no lane: the blanks on `back` are counted once
    } while ((next & 0xff) != 0);
    const int onBack = fold(here, [](__m128i a, __m128i b) { return _mm_add_epi16(a, b); });
    counts.on[static_cast<std::size_t>(back >> 12)] = static_cast<std::uint8_t>(onBack);
    left -= onBack;
    back = next;
  }
  counts.on[static_cast<std::size_t>(high >> 12)] = static_cast<std::uint8_t>(left);
  return counts;
#else
  return BackgroundBlanksByCells(cells);
#endif
}

// The blanks of a row of cells (code 0x00 or 0x20), a cell at a time.
inline int BlankCountByCells(const Cell* cells) {
  int count = 0;
  for (std::size_t index = 0; index < kScreenColumns; ++index) count += BlankCode(cells[index].code);
  return count;
}

// The same eight cells at a step where the processor has SSE2, each lane counting its own.
inline int BlankCount(const Cell* cells) {
#if defined(__SSE2__)
  static_assert(sizeof(Cell) == 2 && kScreenColumns % 8 == 0 && kScreenColumns / 8 < 256, "lanes count in bytes");
  const __m128i codeBits = _mm_set1_epi16(0x00df), zero = _mm_setzero_si128();
  __m128i lanes = zero;
  for (std::size_t at = 0; at < kScreenColumns; at += 8) {
    const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + at));
    lanes = _mm_sub_epi16(lanes, _mm_cmpeq_epi16(_mm_and_si128(eight, codeBits), zero));
  }
  const __m128i sums = _mm_sad_epu8(lanes, zero);
  return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
#else
  return BlankCountByCells(cells);
#endif
}

// The blanks of a row of cells on background `first` and on `second` (0..7), a cell at a time.
struct BlanksOnTwo {
  int first = 0, second = 0;
};

inline BlanksOnTwo BlanksOnTwoByCells(const Cell* cells, int first, int second) {
  BlanksOnTwo on;
  for (std::size_t index = 0; index < kScreenColumns; ++index) {
    const bool blank = BlankCode(cells[index].code);
    const int back = (cells[index].attribute >> 4) & 7;
    on.first += blank && back == first;
    on.second += blank && back == second;
  }
  return on;
}

// The same eight cells at a step where the processor has SSE2: a cell is a 16-bit lane of its
// background and the code's bits that a blank lacks, one background's blank in it a lane equal
// to the background's bits.
inline BlanksOnTwo BlanksOnTwoOf(const Cell* cells, int first, int second) {
#if defined(__SSE2__)
  static_assert(sizeof(Cell) == 2 && kScreenColumns % 8 == 0 && kScreenColumns / 8 < 256, "lanes count in bytes");
  const __m128i kept = _mm_set1_epi16(0x70df), zero = _mm_setzero_si128();
  const __m128i onFirst = _mm_set1_epi16(static_cast<short>(first << 12)), onSecond = _mm_set1_epi16(static_cast<short>(second << 12));
  __m128i firstLanes = zero, secondLanes = zero;
  for (std::size_t at = 0; at < kScreenColumns; at += 8) {
    const __m128i eight = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + at)), kept);
    firstLanes = _mm_sub_epi16(firstLanes, _mm_cmpeq_epi16(eight, onFirst));
    secondLanes = _mm_sub_epi16(secondLanes, _mm_cmpeq_epi16(eight, onSecond));
  }
  // The lanes as bytes, the first's in the low half and the second's in the high, summed by halves.
  const __m128i sums = _mm_sad_epu8(_mm_packus_epi16(firstLanes, secondLanes), zero);
  return {_mm_cvtsi128_si32(sums), _mm_extract_epi16(sums, 4)};
#else
  return BlanksOnTwoByCells(cells, first, second);
#endif
}

}  // namespace kestrun
