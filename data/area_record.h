#pragma once
// One line of the data file, split into its four fixed-width fields.

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "console/byte_words.h"
#include "console/fixed_text.h"

namespace kestrun {

constexpr int kMaxRecords = 760;

struct AreaRecord {
  FixedText<3> Code;          // an area code or a country dialling code
  FixedText<1> Kind;          // "1" US area code, "2" other North American, "3" country code, ...
  FixedText<2> State;         // a state abbreviation, or "YY" (none shown) or "ZZ" (continuation line)
  FixedText<32> Description;  // blanks exactly as read
};

// The display markers of the State column: a continuation line ("ZZ") belongs to the record above
// it and shows neither code nor state; "YY" shows no state.
// Tested character by character: every listing and every page shown asks this of each line.
constexpr bool StateIs(const AreaRecord& line, char first, char second) {
  return line.State.Length() == 2 && line.State[0] == first && line.State[1] == second;
}
constexpr bool IsContinuation(const AreaRecord& line) { return StateIs(line, 'Z', 'Z'); }
constexpr bool HidesState(const AreaRecord& line) { return IsContinuation(line) || StateIs(line, 'Y', 'Y'); }

}  // namespace kestrun

namespace kestrun {

// Scans over the whole table test each line's Code length, Kind and State in one word: the
// record's bytes 1 to 8 (Code's last two characters, its length, Kind's character and length,
// State's two characters and length), masked and compared with a key. The field layout is fixed
// here once and checked.
class LineHeadTest {
 public:
  // The eight bytes of the head word, in the order they are stored.
  using Bytes = std::array<std::uint8_t, 8>;
  static constexpr std::size_t kCodeLength = 2, kKindChar = 3, kKindLength = 4, kStateChars = 5, kStateLength = 7;

  LineHeadTest(const Bytes& mask, const Bytes& key) : mask_(words::Load(mask.data())), key_(words::Load(key.data())) {}

  static std::uint64_t HeadOf(const AreaRecord& line) {
    return words::Load(reinterpret_cast<const unsigned char*>(&line) + kFirstByte);
  }
  bool Passes(std::uint64_t head) const { return (head & mask_) == key_; }

 private:
  static constexpr std::size_t kFirstByte = 1;
  static_assert(std::is_trivially_copyable_v<AreaRecord> && std::is_standard_layout_v<AreaRecord>);
  static_assert(offsetof(AreaRecord, Code) + decltype(AreaRecord::Code)::LengthOffset() == kFirstByte + kCodeLength);
  static_assert(offsetof(AreaRecord, Kind) == kFirstByte + kKindChar);
  static_assert(offsetof(AreaRecord, Kind) + decltype(AreaRecord::Kind)::LengthOffset() == kFirstByte + kKindLength);
  static_assert(offsetof(AreaRecord, State) == kFirstByte + kStateChars);
  static_assert(offsetof(AreaRecord, State) + decltype(AreaRecord::State)::LengthOffset() == kFirstByte + kStateLength);

  std::uint64_t mask_;
  std::uint64_t key_;
};

// The test of a State of length 2 holding `first` and `second` (each as masked with `caseMask`,
// none at all with a mask of 0); with `usualLine`, of a Code of 3 and a Kind of 1 as well.
inline LineHeadTest StateHeadTest(char first, char second, std::uint8_t caseMask = 0xFF, bool usualLine = false) {
  LineHeadTest::Bytes mask{}, key{};
  const auto test = [&](std::size_t at, std::uint8_t bits, std::uint8_t value) {
    mask[at] = bits;
    key[at] = static_cast<std::uint8_t>(value & bits);
  };
  test(LineHeadTest::kStateChars, caseMask, static_cast<std::uint8_t>(first));
  test(LineHeadTest::kStateChars + 1, caseMask, static_cast<std::uint8_t>(second));
  test(LineHeadTest::kStateLength, 0xFF, 2);
  if (usualLine) {
    test(LineHeadTest::kCodeLength, 0xFF, 3);
    test(LineHeadTest::kKindLength, 0xFF, 1);
  }
  return LineHeadTest(mask, key);
}

}  // namespace kestrun
