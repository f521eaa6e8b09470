#pragma once
// A text of at most N characters kept in place: nothing is allocated, and a longer value is cut to N.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace kestrun {

template <std::size_t N>
class FixedText {
 public:
  static constexpr std::size_t Capacity = N;

  constexpr FixedText() : chars_{} {}
  constexpr FixedText(std::string_view text) : chars_{} { Assign(text); }  // NOLINT: texts convert freely
  // A text that is assigned before it is read, its characters not cleared first: for a long one
  // made on the way to the first frame. Past its length they are as they were.
  struct Unfilled {};
  explicit FixedText(Unfilled) {}

  constexpr void Assign(std::string_view text) {
    length_ = 0;
    Append(text);
  }
  constexpr void Append(std::string_view text) {
    // One bound for the whole text rather than one a character, and the length kept aside while
    // the characters go in (a char stored may alias it): rows are built this way on every key.
    const std::size_t length = length_;
    if (length >= N) return;
    const std::size_t count = text.size() < N - length ? text.size() : N - length;
    for (std::size_t i = 0; i < count; ++i) chars_[length + i] = text[i];
    length_ = static_cast<LengthType>(length + count);
  }
  constexpr void Append(char ch) {
    if (length_ < N) chars_[length_++] = ch;
  }
  // `count` copies of `ch`, as far as they fit.
  constexpr void AppendCopies(char ch, std::size_t count) {
    const std::size_t length = length_;
    if (length >= N) return;
    if (count > N - length) count = N - length;
    for (std::size_t i = 0; i < count; ++i) chars_[length + i] = ch;
    length_ = static_cast<LengthType>(length + count);
  }
  constexpr void Clear() { length_ = 0; }
  // The first `length` (at most N) of the N characters from `chars` on, all of which may be read:
  // copies of a fixed size rather than a character at a time, and the characters past `length`
  // cleared, as in a text never longer. The record parser fills its table this way.
  void AssignFromWhole(const char* chars, std::size_t length) {
    if constexpr (N % 8 == 0) {
      // Each character masked by the byte of kKeep that falls on it: all ones up to `length`,
      // zeros past it. A loop of fixed count, which the compiler does in whole vectors, with no
      // call and no loop over the length; put together aside, as the source may be any text.
      const unsigned char* const keep = kKeep.data() + (N - length);
      std::array<char, N> masked;
      for (std::size_t at = 0; at < N; ++at) masked[at] = static_cast<char>(chars[at] & keep[at]);
      chars_ = masked;
    } else {
      std::memcpy(chars_.data(), chars, N);
      if (length < N) std::memset(chars_.data() + length, 0, N - length);
    }
    length_ = static_cast<LengthType>(length);
  }
  constexpr std::string_view View() const { return std::string_view(chars_.data(), length_); }
  constexpr operator std::string_view() const { return View(); }  // NOLINT: read as a plain text
  constexpr std::size_t Length() const { return length_; }
  constexpr bool Empty() const { return length_ == 0; }
  constexpr char operator[](std::size_t index) const { return chars_[index]; }
  constexpr char& operator[](std::size_t index) { return chars_[index]; }

  friend constexpr bool operator==(const FixedText& a, std::string_view b) { return a.View() == b; }

  // Where the length is kept: right after the N characters, in one byte when N is below 256.
  // Tables of small texts are read a word at a time across their fields on the strength of it.
  static constexpr std::size_t LengthOffset() {
    static_assert(std::is_standard_layout_v<FixedText>);
    return offsetof(FixedText, length_);
  }

 private:
  // The smallest count that holds N: a record of the data file's four fields then takes 42 bytes,
  // not 88, so the tables of 760 records touch half the pages.
  using LengthType = std::conditional_t<(N <= 0xFF), std::uint8_t,
                                        std::conditional_t<(N <= 0xFFFF), std::uint16_t, std::size_t>>;

  // N bytes of all ones, then N of zeros.
  static constexpr std::array<unsigned char, 2 * N> kKeep = [] {
    std::array<unsigned char, 2 * N> keep{};
    for (std::size_t i = 0; i < N; ++i) keep[i] = 0xFF;
    return keep;
  }();

  std::array<char, N> chars_;  // cleared but for an Unfilled text
  LengthType length_ = 0;
};

}  // namespace kestrun
