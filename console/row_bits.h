#pragma once
// One bit per column of a screen row (bit 0 for column 1), so that the renderer weighs a row's
// cells a word at a time: runs, counts and the cells of a kind are a few word operations each.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console/screen.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrun {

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
  constexpr int Count() const { return CountWord(low) + CountWord(high); }

 private:
  // Counted in halves and nibbles rather than with an instruction the baseline lacks.
  static constexpr int CountWord(std::uint64_t word) {
    word -= (word >> 1) & 0x5555555555555555u;
    word = (word & 0x3333333333333333u) + ((word >> 2) & 0x3333333333333333u);
    word = (word + (word >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return static_cast<int>((word * 0x0101010101010101u) >> 56);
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

}  // namespace kestrun
