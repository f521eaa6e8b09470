#pragma once
// A parameterised capability string of the common shape, prepared once so that its length and
// its bytes for given parameters are found without interpreting it: text, and the first two
// parameters written as decimal numbers (%d) or as a byte (%c), each plus or minus a constant, with
// %i counting from one. Moves, erases and repeats are asked for many times a frame; strings of
// any other shape are left to FormatCapability.

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "console/byte_buffer.h"

namespace kestrun {

// The digits of 0-99 two bytes a number, a number below 10 as its digit and a '0' after it: two
// bytes are copied for either and the written end moved by the digits.
inline constexpr std::array<char, 200> kDecimalPairs = [] {
  std::array<char, 200> pairs{};
  for (int value = 0; value < 100; ++value) {
    pairs[static_cast<std::size_t>(2 * value)] = static_cast<char>('0' + (value < 10 ? value : value / 10));
    pairs[static_cast<std::size_t>(2 * value + 1)] = static_cast<char>('0' + (value < 10 ? 0 : value % 10));
  }
  return pairs;
}();

class CapabilityTemplate {
 public:
  // Prepares `capability`; false (and the template empty) when its shape is not the one above or
  // it does not expand exactly as FormatCapability expands it for `probes` (pairs of parameters):
  // the shape tells that for all of them, the interpreter is asked for the first.
  bool Prepare(std::string_view capability, std::span<const std::array<int, 2>> probes);
  bool Ready() const { return ready_; }

  // Parameters below this (every row, column and count of the screen, and every ASCII glyph rep
  // takes) have their share of the length in a table, made once by Prepare.
  static constexpr unsigned kTabled = 128;
  // The bytes of decimal field `field` (0 or 1) for each parameter from 0 on, with the text after
  // it and, when `withHead`, the text before the first field ahead of them, into `bytes` (eight
  // each, the rest past `lengths` filler): false where they would take more than eight or the
  // string is not of two fields of the first and second parameter in that order. Tables of these
  // put the string put most in two copies.
  bool FieldTable(int field, bool withHead, std::span<std::array<char, 8>> bytes, std::span<std::uint8_t> lengths) const;
  int Length(int first, int second) const {
    // Both below kTabled, a power of two, exactly when their bits together are.
    if ((static_cast<unsigned>(first) | static_cast<unsigned>(second)) < kTabled) return TabledLength(first, second);
    return LongLength(first, second);
  }
  // Length for parameters known to be below kTabled, as the screen's places are.
  int TabledLength(int first, int second) const {
    return lengths_[0][static_cast<std::size_t>(first)] + lengths_[1][static_cast<std::size_t>(second)];
  }
  // The most Length gives for parameters below these, each at most kTabled.
  int MostLength(int firstBelow, int secondBelow) const;
  // Asked for on most moves of a frame, so inline where the string is short and the numbers are
  // below 100.
  void Put(int first, int second, ByteWriter& out) const {
    if (!PutCompact(first, second, out)) PutPieces(first, second, out);
  }

 private:
  static constexpr int kMaxPieces = 8;
  static_assert((kTabled & (kTabled - 1)) == 0);
  // By parameter, the share of its fields; the text of the whole string is counted with the first.
  std::array<std::array<std::uint8_t, kTabled>, 2> lengths_{};
  static constexpr int kMaxText = 16;
  struct Piece {
    std::uint8_t textStart = 0, textLength = 0;  // text before the field, in text_
    std::int8_t parameter = -1;                  // 0 or 1; -1: text only
    bool asByte = false;                         // %c rather than %d
    int offset = 0;
  };
  static int Value(const Piece& piece, int first, int second) {
    return (piece.parameter == 0 ? first : second) + piece.offset;
  }
  // A %c of 0 is sent as 0x80, as the interpreter sends it: a NUL would end the string.
  static char Byte(int value) { return static_cast<char>(value != 0 ? value : 0x80); }
  static int Digits(int value) {
    if (value >= 0 && value < 10) return 1;
    if (value >= 10 && value < 100) return 2;
    return LongDigits(value);
  }
  static int LongDigits(int value);
  int LongLength(int first, int second) const;
  void PutPieces(int first, int second, ByteWriter& out) const;

  // The compact form, where the text before the first field and after each is at most eight
  // bytes and there are at most two fields: each text is copied as eight bytes at once, so the
  // string is a few stores with no loop.
  static constexpr int kCopy = 8;
  struct Field {
    std::array<char, kCopy> after{};  // the text up to the next field or the end
    int offset = 0;
    std::uint8_t afterLength = 0;
    std::int8_t parameter = 0;
    bool asByte = false;
  };
  // The most the compact form writes, text and copies past it included.
  static constexpr std::size_t kCompactMost = kCopy + 2 * (2 + kCopy);
  bool PutCompact(int first, int second, ByteWriter& out) const {
    if (!compact_) return false;
    char* at = out.Claim(kCompactMost);
    if (at == nullptr) return false;
    std::memcpy(at, head_.data(), kCopy);
    at += headLength_;
    if (compactFields_ > 0 && !PutField(fieldsAt_[0], first, second, at)) return false;
    if (compactFields_ > 1 && !PutField(fieldsAt_[1], first, second, at)) return false;
    out.Commit(at);
    return true;
  }
  // False, with nothing kept, for a number not below 100 or negative: the pieces put it.
  static bool PutField(const Field& field, int first, int second, char*& at) {
    const int value = (field.parameter == 0 ? first : second) + field.offset;
    if (field.asByte) {
      *at++ = Byte(value);
    } else {
      if (static_cast<unsigned>(value) >= 100) return false;
      std::memcpy(at, kDecimalPairs.data() + 2 * value, 2);
      at += value >= 10 ? 2 : 1;
    }
    std::memcpy(at, field.after.data(), kCopy);
    at += field.afterLength;
    return true;
  }
  bool MakeCompact();

  std::array<Piece, kMaxPieces> pieces_{};
  std::array<char, kMaxText> text_{};
  std::array<std::uint8_t, kMaxPieces> fields_{};  // the pieces that have a field
  int fieldCount_ = 0;
  int pieceCount_ = 0;
  int textLength_ = 0;
  std::array<char, kCopy> head_{};
  std::array<Field, 2> fieldsAt_{};
  std::uint8_t headLength_ = 0;
  std::uint8_t compactFields_ = 0;
  bool compact_ = false;
  bool ready_ = false;
};

}  // namespace kestrun
