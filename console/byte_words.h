#pragma once
// Tests on eight bytes of text at once, read as one 64-bit word. Whether some byte qualifies holds
// whatever the byte order; which bytes do, as BytesBelow marks them, depends on it.

#include <cstdint>
#include <cstring>

namespace kestrun::words {

inline constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;

// The eight bytes from `bytes` on.
inline std::uint64_t Load(const void* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

inline void Store(void* bytes, std::uint64_t word) { std::memcpy(bytes, &word, sizeof word); }

// Bit 7 set in each byte of `word` below `bound` (at most 128), and maybe in bytes above one that
// is (a borrow runs upward): never in a byte below the lowest that is.
constexpr std::uint64_t BytesBelow(std::uint64_t word, unsigned bound) { return (word - kOnes * bound) & ~word & kHighs; }

// Some byte of `word` is below `bound` (at most 128).
constexpr bool HoldsByteBelow(std::uint64_t word, unsigned bound) { return BytesBelow(word, bound) != 0; }

// Some byte of `word` is `code`.
constexpr bool HoldsByte(std::uint64_t word, unsigned char code) { return HoldsByteBelow(word ^ (kOnes * code), 1); }

// The eight codes of `word` with a to z made upper case and every other code as it was.
constexpr std::uint64_t UpperCaseWord(std::uint64_t word) {
  const std::uint64_t low7 = word & ~kHighs;  // each byte below 0x80: the sums below carry into no other
  const std::uint64_t fromA = low7 + kOnes * (0x80 - 'a');       // bit 7 set from 'a' on
  const std::uint64_t pastZ = low7 + kOnes * (0x80 - 'z' - 1);   // bit 7 set past 'z'
  const std::uint64_t lower = (fromA ^ pastZ) & ~word & kHighs;  // bit 7 set on a to z
  return word ^ (lower >> 2);                                    // bit 5 off there
}

}  // namespace kestrun::words
