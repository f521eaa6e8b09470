#pragma once
// What a terminal's terminfo entry offers the renderer, in the form drawing uses it: colour
// strings expanded once, the other strings checked to expand within kMaxSequenceBytes, and the
// lengths of expanded moves, erases and repeats read from tables: made at start-up from the
// prepared strings, found when first asked for from the others. Without an entry, colours and
// cursor moves are the plain ANSI sequences and nothing else is offered.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console/byte_buffer.h"
#include "console/capability_template.h"
#include "console/fixed_text.h"
#include "console/screen.h"
#include "console/terminfo.h"

namespace kestrun {

// The decimal digits of a screen position, count or colour number.
constexpr int DecimalDigits(int value) { return value >= 100 ? 3 : value >= 10 ? 2 : 1; }

// ESC [ row ; column H: the move every terminal takes, whatever its entry says.
void PutAnsiMove(int column, int row, ByteWriter& out);

class TerminalDialect {
 public:
  // A capability string longer than this once expanded is not used: it bounds the frame.
  static constexpr std::size_t kMaxSequenceBytes = 16;
  using Sequence = FixedText<kMaxSequenceBytes>;

  void Set(const TerminalCapabilities& capabilities);

  // The escape that moves the cursor from (fromColumn, fromRow) to (column, row) in the fewest
  // bytes (0 means unknown), and its length.
  // Asked for before most runs a frame draws, so inline.
  int MoveLength(int fromColumn, int fromRow, int column, int row) const {
    if (!cursorAddress) return AnsiMoveLength(column, row);
    int best = MoveTo(column, row);
    if (fromRow != row) return best;
    best = std::min(best, MoveToColumn(column));
    if (fromColumn != 0 && column > fromColumn) best = std::min(best, MoveRight(column - fromColumn));
    return best;
  }
  void PutMove(int fromColumn, int fromRow, int column, int row, ByteWriter& out) const;
  // `sent` is the attribute last sent (-1 unknown), updated. SendBackground sets only the
  // background where the foreground can stay, as erasing needs.
  void SendAttribute(std::uint8_t attribute, int& sent, ByteWriter& out) const {
    if (attribute != sent) SendChangedAttribute(attribute, sent, out);
  }
  void SendBackground(std::uint8_t attribute, int& sent, ByteWriter& out) const;
  // The bytes the two would send, with `sent` updated as they would update it.
  int AttributeLength(std::uint8_t attribute, int& sent) const {
    return attribute == sent ? 0 : ChangedAttributeLength(attribute, sent);
  }
  int BackgroundLength(std::uint8_t attribute, int& sent) const {
    if (sent >= 0 && Attribute::Back(static_cast<std::uint8_t>(sent)) == Attribute::Back(attribute)) return 0;
    return ChangedBackgroundLength(attribute, sent);
  }
  // ech(count) and rep(glyph, count) of a single-byte glyph: their lengths, and the bytes.
  int EraseLength(int count) const { return Counted(kErase, count); }
  int RepeatLength(int count) const { return Counted(kRepeat, count); }
  void Put(TermString which, int first, int second, ByteWriter& out) const {
    if (const CapabilityTemplate* prepared = TemplateOf(which)) {
      prepared->Put(first, second, out);
    } else {
      PutInterpreted(which, first, second, out);
    }
  }

  // What the entry declares, as drawing asks for it.
  bool backColourErase = false;
  bool eraseChars = false, repeat = false, cursorAddress = false;
  Sequence clear, eraseLine, clearToEnd, deleteLine, insertLine;  // empty where not offered

 private:
  // The bytes of a capability expanded with its parameters, -1 when it cannot be used.
  int Length(TermString which, int first = 0, int second = 0) const;
  // What the length functions give for a string that cannot be used: more than any run.
  static constexpr int kUnusable = 1000;
  // cup's length for every place of the screen from the prepared string's tables where it has one
  // and fits everywhere; else each place's found once and kept in its slot (0 not yet, -1 not
  // usable).
  int MoveTo(int column, int row) const {
    if (cupTabled_) return templates_[kCup].TabledLength(row - 1, column - 1);
    std::int8_t& slot = cursorAddressLength_[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)];
    if (slot > 0) return slot;
    if (slot < 0) return kUnusable;
    return Lengthen(slot, TermString::CursorAddress, row - 1, column - 1);
  }
  int Lengthen(std::int8_t& slot, TermString which, int first, int second) const;
  // The lengths that go by one number of the screen (a column, steps or a count), each found once
  // when first asked for and kept: 0 not yet, kUnusable where the string cannot be used.
  static constexpr std::size_t kColumnMove = 0, kRightMove = 1, kErase = 2, kRepeat = 3;
  int Counted(std::size_t table, int number) const {
    const int known = counted_[table][static_cast<std::size_t>(number)];
    return known != 0 ? known : Count(table, number);
  }
  int Count(std::size_t table, int number) const;
  int MoveRight(int steps) const { return Counted(kRightMove, steps); }        // cuf, or cuf1 for one
  int MoveToColumn(int column) const { return Counted(kColumnMove, column); }  // hpa
  // `which` by its prepared string where it has one, else interpreted.
  void PutString(std::size_t index, TermString which, int first, int second, ByteWriter& out) const {
    const CapabilityTemplate& prepared = templates_[index];
    if (prepared.Ready()) {
      prepared.Put(first, second, out);
    } else {
      PutInterpreted(which, first, second, out);
    }
  }
  void PutInterpreted(TermString which, int first, int second, ByteWriter& out) const;
  // cup as two copies where it is in pieces and there is room for them, else as any string.
  void PutCup(int column, int row, ByteWriter& out) const {
    char* at = cupPieces_ ? out.Claim(2 * kCupPiece) : nullptr;
    if (at == nullptr) {
      PutString(kCup, TermString::CursorAddress, row - 1, column - 1, out);
      return;
    }
    std::memcpy(at, cupRows_[static_cast<std::size_t>(row - 1)].data(), kCupPiece);
    at += cupRowLengths_[static_cast<std::size_t>(row - 1)];
    std::memcpy(at, cupColumns_[static_cast<std::size_t>(column - 1)].data(), kCupPiece);
    out.Commit(at + cupColumnLengths_[static_cast<std::size_t>(column - 1)]);
  }
  // The bytes of "ESC[row;columnH", the move used where the terminal's entry gives none.
  static int AnsiMoveLength(int column, int row) { return 2 + DecimalDigits(row) + 1 + DecimalDigits(column) + 1; }
  int ChangedAttributeLength(std::uint8_t attribute, int& sent) const;
  int ChangedBackgroundLength(std::uint8_t attribute, int& sent) const;
  void SendChangedAttribute(std::uint8_t attribute, int& sent, ByteWriter& out) const;
  template <class Sink>
  void EmitAttribute(std::uint8_t attribute, int& sent, Sink& out) const;
  template <class Sink>
  void EmitBackground(std::uint8_t attribute, int& sent, Sink& out) const;
  // The prepared form of a parameterised string, where it has the common shape.
  const CapabilityTemplate* TemplateOf(TermString which) const {
    const std::uint8_t slot = prepared_[static_cast<std::size_t>(which)];
    return slot == 0 ? nullptr : &templates_[slot - 1u];
  }

  TerminalCapabilities capabilities_{};
  bool colours_ = false;             // sgr0, setaf 0-7 and setab 0-7
  std::array<Sequence, 16> fore_{};  // empty where setaf cannot give the colour
  std::array<Sequence, 8> back_{};
  Sequence reset_, blink_, rightOne_;
  bool columnAddress_ = false, rightCursor_ = false;
  bool cupTabled_ = false;
  // cup's bytes in two pieces, by row and by column, where each takes eight at most.
  static constexpr std::size_t kCupPiece = 8;
  bool cupPieces_ = false;
  std::array<std::array<char, kCupPiece>, kScreenRows> cupRows_{};
  std::array<std::array<char, kCupPiece>, kScreenColumns> cupColumns_{};
  std::array<std::uint8_t, kScreenRows> cupRowLengths_{};
  std::array<std::uint8_t, kScreenColumns> cupColumnLengths_{};
  // cup, hpa, cuf, ech and rep, in that order, where each has the common shape.
  static constexpr std::size_t kCup = 0, kHpa = 1, kCuf = 2, kEch = 3, kRep = 4;
  std::array<CapabilityTemplate, 5> templates_{};
  // By TermString: 1 + the index of its ready template, 0 for none (indices keep a copy right).
  std::array<std::uint8_t, TerminalCapabilities::kStrings> prepared_{};
  mutable std::array<std::int8_t, kScreenColumns * kScreenRows> cursorAddressLength_{};
  mutable std::array<std::array<std::int16_t, kScreenColumns + 1>, 4> counted_{};
};

}  // namespace kestrun
