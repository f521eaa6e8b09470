#pragma once
// A parameterised capability string of the common shape, prepared once so that its length and
// its bytes for given parameters are found without interpreting it: text, and the first two
// parameters written as decimal numbers (%d) or as a byte (%c), each plus or minus a constant, with
// %i counting from one. Moves, erases and repeats are asked for many times a frame; strings of
// any other shape are left to FormatCapability.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "console/byte_buffer.h"

namespace kestrun {

class CapabilityTemplate {
 public:
  // Prepares `capability`; false (and the template empty) when its shape is not the one above or
  // it does not expand exactly as FormatCapability expands it for `probes` (pairs of parameters):
  // the shape tells that for all of them, the interpreter is asked for the first.
  bool Prepare(std::string_view capability, std::span<const std::array<int, 2>> probes);
  bool Ready() const { return ready_; }

  int Length(int first, int second) const {
    if (static_cast<unsigned>(first) < kTabled && static_cast<unsigned>(second) < kTabled)
      return textLength_ + parts_[0][static_cast<std::size_t>(first)] + parts_[1][static_cast<std::size_t>(second)];
    int length = textLength_;
    for (int index = 0; index < fieldCount_; ++index) {
      const Piece& field = pieces_[static_cast<std::size_t>(fields_[static_cast<std::size_t>(index)])];
      length += field.asByte ? 1 : Digits(Value(field, first, second));
    }
    return length;
  }
  void Put(int first, int second, ByteWriter& out) const;

 private:
  static constexpr int kMaxPieces = 8;
  // Parameters below this (every row, column and count of the screen) have their share of the
  // length in a table, made once by Prepare.
  static constexpr unsigned kTabled = 96;
  std::array<std::array<std::uint8_t, kTabled>, 2> parts_{};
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
  static int Digits(int value) {
    if (value >= 0 && value < 10) return 1;
    if (value >= 10 && value < 100) return 2;
    return LongDigits(value);
  }
  static int LongDigits(int value);
  // Put for the common parameters, all at once; false, with nothing put, for others.
  bool PutShort(int first, int second, ByteWriter& out) const;

  std::array<Piece, kMaxPieces> pieces_{};
  // Eight bytes past the text so that a piece's text of up to eight is copied as eight at once.
  static constexpr int kTextCopy = 8;
  std::array<char, kMaxText + kTextCopy> text_{};
  std::array<std::uint8_t, kMaxPieces> fields_{};  // the pieces that have a field
  int fieldCount_ = 0;
  int pieceCount_ = 0;
  int textLength_ = 0;
  bool ready_ = false;
};

}  // namespace kestrun
