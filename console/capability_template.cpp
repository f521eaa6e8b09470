#include "console/capability_template.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "console/capability_format.h"

namespace kestrun {

int CapabilityTemplate::LongDigits(int value) {
  int count = value < 0 ? 2 : 1;
  for (long long rest = value < 0 ? -static_cast<long long>(value) : value; rest >= 10; rest /= 10) ++count;
  return count;
}

bool CapabilityTemplate::Prepare(std::string_view capability, std::span<const std::array<int, 2>> probes) {
  ::new (static_cast<void*>(this)) CapabilityTemplate;  // made afresh in place, not copied over
  bool increment = false;
  Piece piece;
  auto addText = [&](char byte) {
    if (textLength_ >= kMaxText) return false;
    if (piece.textLength == 0) piece.textStart = static_cast<std::uint8_t>(textLength_);
    text_[static_cast<std::size_t>(textLength_++)] = byte;
    ++piece.textLength;
    return true;
  };
  auto endPiece = [&]() {
    if (pieceCount_ >= kMaxPieces) return false;
    if (piece.parameter >= 0) fields_[static_cast<std::size_t>(fieldCount_++)] = static_cast<std::uint8_t>(pieceCount_);
    pieces_[static_cast<std::size_t>(pieceCount_++)] = piece;
    piece = Piece{};
    return true;
  };
  // Only %pN [%{k}%+ | %{k}%-] then %d or %c, %i and %% are taken; anything else is left to the
  // interpreter.
  for (std::size_t at = 0; at < capability.size();) {
    if (capability[at] != '%') {
      // Padding, which the interpreter drops, is not text.
      if (capability[at] == '$' && at + 1 < capability.size() && capability[at + 1] == '<') return false;
      if (!addText(capability[at++])) return false;
      continue;
    }
    if (at + 1 >= capability.size()) return false;
    const char code = capability[at + 1];
    at += 2;
    if (code == '%') {
      if (!addText('%')) return false;
    } else if (code == 'i') {
      // Only before the fields, and once: each %i counts one more.
      if (pieceCount_ > 0 || piece.parameter >= 0 || increment) return false;
      increment = true;
    } else if (code == 'p' && at < capability.size() && (capability[at] == '1' || capability[at] == '2')) {
      piece.parameter = static_cast<std::int8_t>(capability[at] - '1');
      ++at;
      if (capability.substr(at, 2) == "%{") {
        const std::size_t close = capability.find('}', at);
        if (close == std::string_view::npos || close + 2 >= capability.size() || capability[close + 1] != '%') return false;
        int constant = 0;
        for (std::size_t digit = at + 2; digit < close; ++digit) {
          if (capability[digit] < '0' || capability[digit] > '9' || constant > 10000) return false;
          constant = constant * 10 + (capability[digit] - '0');
        }
        const char op = capability[close + 2];
        if (op != '+' && op != '-') return false;
        piece.offset = op == '+' ? constant : -constant;
        at = close + 3;
      }
      if (capability.substr(at, 2) == "%d") {
        piece.asByte = false;
      } else if (capability.substr(at, 2) == "%c") {
        piece.asByte = true;
      } else {
        return false;
      }
      at += 2;
      if (!endPiece()) return false;
    } else {
      return false;
    }
  }
  if (piece.textLength > 0 && !endPiece()) return false;
  if (increment)
    for (int index = 0; index < pieceCount_; ++index)
      if (pieces_[static_cast<std::size_t>(index)].parameter >= 0) ++pieces_[static_cast<std::size_t>(index)].offset;
  ready_ = true;
  for (int index = 0; index < fieldCount_; ++index) {
    const Piece& field = pieces_[static_cast<std::size_t>(fields_[static_cast<std::size_t>(index)])];
    auto& part = lengths_[static_cast<std::size_t>(field.parameter)];
    if (field.asByte) {
      for (auto& length : part) ++length;
    } else {
      // The values shown from 0 to 999 take one digit, a second from 10 and a third from 100;
      // those shown negative or from 1000 on are few.
      const int tabled = static_cast<int>(kTabled);
      const int from = std::clamp(-field.offset, 0, tabled), to = std::clamp(1000 - field.offset, from, tabled);
      for (int shown : {0, 10, 100})
        for (int value = std::clamp(shown - field.offset, from, to); value < to; ++value)
          ++part[static_cast<std::size_t>(value)];
      const auto longer = [&](int value) {
        part[static_cast<std::size_t>(value)] =
            static_cast<std::uint8_t>(part[static_cast<std::size_t>(value)] + Digits(value + field.offset));
      };
      for (int value = 0; value < from; ++value) longer(value);
      for (int value = to; value < tabled; ++value) longer(value);
    }
  }
  for (auto& length : lengths_[0]) length = static_cast<std::uint8_t>(length + textLength_);
  compact_ = MakeCompact();

  // What is parsed above expands as the interpreter expands it, for any parameters; it is the
  // reference should the two ever part, and checks the first probe: a template that differs from
  // it is not used. A %c of 0 is sent as 0x80 by both, a byte other than the one asked for, so a
  // string whose probes give one is left to the interpreter.
  for (const auto& probe : probes)
    for (int index = 0; index < fieldCount_; ++index) {
      const Piece& field = pieces_[static_cast<std::size_t>(fields_[static_cast<std::size_t>(index)])];
      if (field.asByte && Value(field, probe[0], probe[1]) == 0) {
        *this = CapabilityTemplate{};
        return false;
      }
    }
  if (!probes.empty()) {
    ByteBuffer<64> expected, made;
    const bool interpreted = FormatCapability(capability, probes[0], expected);
    Put(probes[0][0], probes[0][1], made);
    if (!interpreted || made.View() != expected.View()) {
      *this = CapabilityTemplate{};
      return false;
    }
  }
  return true;
}

bool CapabilityTemplate::MakeCompact() {
  if (fieldCount_ > 2) return false;
  // Every piece but a last of text alone has a field: the text of the one after a field is the
  // text after it.
  auto textOf = [&](int index, std::array<char, kCopy>& into, std::uint8_t& length) {
    if (index >= pieceCount_) return true;
    const Piece& piece = pieces_[static_cast<std::size_t>(index)];
    if (piece.textLength > kCopy) return false;
    std::memcpy(into.data(), text_.data() + piece.textStart, piece.textLength);
    length = piece.textLength;
    return true;
  };
  if (!textOf(0, head_, headLength_)) return false;
  for (int index = 0; index < fieldCount_; ++index) {
    const Piece& piece = pieces_[static_cast<std::size_t>(index)];
    Field& field = fieldsAt_[static_cast<std::size_t>(index)];
    field.parameter = piece.parameter;
    field.asByte = piece.asByte;
    field.offset = piece.offset;
    if (!textOf(index + 1, field.after, field.afterLength)) return false;
  }
  compactFields_ = static_cast<std::uint8_t>(fieldCount_);
  return true;
}

bool CapabilityTemplate::FieldTable(int field, bool withHead, std::span<std::array<char, kCopy>> bytes,
                                    std::span<std::uint8_t> lengths) const {
  if (!compact_ || compactFields_ != 2 || fieldsAt_[0].parameter != 0 || fieldsAt_[1].parameter != 1) return false;
  const Field& at = fieldsAt_[static_cast<std::size_t>(field)];
  const int count = static_cast<int>(std::min(bytes.size(), lengths.size()));
  const int first = at.offset, last = count - 1 + at.offset;
  const std::size_t start = withHead ? headLength_ : 0;
  // Checked once for all: every number below 100, and the most bytes within eight.
  if (count == 0 || at.asByte || first < 0 || last >= 100 || start + (last >= 10 ? 2 : 1) + at.afterLength > kCopy)
    return false;
  std::array<char, 2 * kCopy + 2> made{};
  if (withHead) std::memcpy(made.data(), head_.data(), kCopy);
  // One digit up to 9, two from 10: each run with its length fixed.
  const int tens = std::clamp(10 - at.offset, 0, count);
  for (const auto [from, to, digits] : {std::array<int, 3>{0, tens, 1}, std::array<int, 3>{tens, count, 2}}) {
    const auto length = static_cast<std::uint8_t>(start + static_cast<std::size_t>(digits) + at.afterLength);
    for (int parameter = from; parameter < to; ++parameter) {
      std::memcpy(made.data() + start, kDecimalPairs.data() + 2 * (parameter + at.offset), 2);
      std::memcpy(made.data() + start + static_cast<std::size_t>(digits), at.after.data(), kCopy);
      std::memcpy(bytes[static_cast<std::size_t>(parameter)].data(), made.data(), kCopy);
      lengths[static_cast<std::size_t>(parameter)] = length;
    }
  }
  return true;
}

int CapabilityTemplate::MostLength(int firstBelow, int secondBelow) const {
  const auto most = [](const auto& lengths, int below) {
    return *std::max_element(lengths.begin(), lengths.begin() + std::clamp(below, 1, static_cast<int>(kTabled)));
  };
  return most(lengths_[0], firstBelow) + most(lengths_[1], secondBelow);
}

int CapabilityTemplate::LongLength(int first, int second) const {
  int length = textLength_;
  for (int index = 0; index < fieldCount_; ++index) {
    const Piece& field = pieces_[static_cast<std::size_t>(fields_[static_cast<std::size_t>(index)])];
    length += field.asByte ? 1 : Digits(Value(field, first, second));
  }
  return length;
}

void CapabilityTemplate::PutPieces(int first, int second, ByteWriter& out) const {
  for (int index = 0; index < pieceCount_; ++index) {
    const Piece& piece = pieces_[static_cast<std::size_t>(index)];
    out.Put(std::string_view(text_.data() + piece.textStart, piece.textLength));
    if (piece.parameter < 0) continue;
    const int value = Value(piece, first, second);
    if (piece.asByte) {
      out.Put(Byte(value));
    } else {
      out.PutNumber(value);
    }
  }
}

}  // namespace kestrun
