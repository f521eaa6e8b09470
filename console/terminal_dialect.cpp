#include "console/terminal_dialect.h"

#include <algorithm>
#include <initializer_list>
#include <new>
#include <span>
#include <string_view>

#include "console/capability_format.h"

namespace kestrun {

namespace {

// The text-mode colour numbers count blue, green, red as bits 0, 1, 2; ANSI (and terminfo's
// setaf and setab) count red, green, blue. The same colour by name: black, blue, green, cyan,
// red, magenta, brown, light grey.
constexpr int kAnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};


// The parameterised strings that are prepared, and the parameters each is checked with.
constexpr TermString kTemplated[] = {TermString::CursorAddress, TermString::ColumnAddress, TermString::ParmRightCursor,
                                     TermString::EraseChars, TermString::RepeatChar};
// One and two digits, as the screen's rows and columns take, each parameter on its own.
constexpr std::array<int, 2> kPositionProbes[] = {{0, 0}, {9, 79}, {24, 8}};
constexpr std::array<int, 2> kCountProbes[] = {{1, 0}, {9, 0}, {80, 0}};
constexpr std::array<int, 2> kRepeatProbes[] = {{'x', 2}, {' ', 80}};

}  // namespace

void PutAnsiMove(int column, int row, ByteWriter& out) {
  out.Put("\x1b[");
  out.PutNumber(row);
  out.Put(';');
  out.PutNumber(column);
  out.Put('H');
}

void TerminalDialect::Set(const TerminalCapabilities& capabilities) {
  // Made afresh in place: a copy of a fresh one would build all 7 KB of it twice over.
  ::new (static_cast<void*>(this)) TerminalDialect;
  capabilities_ = capabilities;
  for (std::size_t index = 0; index < templates_.size(); ++index) {
    const TermString which = kTemplated[index];
    if (!capabilities_.Has(which)) continue;
    std::span<const std::array<int, 2>> probes = kCountProbes;
    if (which == TermString::CursorAddress) probes = kPositionProbes;
    if (which == TermString::RepeatChar) probes = kRepeatProbes;
    if (templates_[index].Prepare(capabilities_.Get(which), probes)) prepared_[static_cast<std::size_t>(which)] = static_cast<std::uint8_t>(index + 1);
  }
  auto expand = [&](TermString which, std::initializer_list<int> parameters, Sequence& into) {
    if (!capabilities_.Has(which)) return false;
    // Most of these strings are plain text (no %-code, no padding), which expands to itself.
    const std::string_view text = capabilities_.Get(which);
    if (std::none_of(text.begin(), text.end(), [](char ch) { return ch == '%' || ch == '$'; })) {
      if (text.empty() || text.size() > kMaxSequenceBytes) return false;
      into.Assign(text);
      return true;
    }
    ByteBuffer<kMaxSequenceBytes + 1> bytes;
    if (!FormatCapability(capabilities_.Get(which), std::span(parameters.begin(), parameters.size()), bytes) ||
        bytes.Length() == 0 || bytes.Length() > kMaxSequenceBytes)
      return false;
    into.Assign(bytes.View());
    return true;
  };

  // Colours by the entry's own strings (linux's differ from xterm's); a colour beyond the number
  // the entry declares is sent as the plain ANSI sequence.
  // The usual setaf and setab are known by their text and need no interpreting.
  CommonColourString commonFore, commonBack;
  const bool knownFore = capabilities_.Has(TermString::SetForeground) && commonFore.Find(capabilities_.Get(TermString::SetForeground));
  const bool knownBack = capabilities_.Has(TermString::SetBackground) && commonBack.Find(capabilities_.Get(TermString::SetBackground));
  auto expandColour = [&](TermString which, const CommonColourString* known, int ansi, Sequence& into) {
    if (known == nullptr) return expand(which, {ansi}, into);
    ByteBuffer<kMaxSequenceBytes + 1> bytes;
    known->Put(ansi, bytes);
    into.Assign(bytes.View());  // at most "ESC[38;5;255m", within kMaxSequenceBytes
    return true;
  };
  bool colours = expand(TermString::ExitAttributes, {}, reset_);
  for (int colour = 0; colour < 16; ++colour) {
    const int ansi = kAnsiOfDos[colour & 7] + (colour & 8);
    if (ansi < capabilities_.colours)
      expandColour(TermString::SetForeground, knownFore ? &commonFore : nullptr, ansi, fore_[static_cast<std::size_t>(colour)]);
    if (colour < 8) {
      if (ansi < capabilities_.colours)
        expandColour(TermString::SetBackground, knownBack ? &commonBack : nullptr, ansi, back_[static_cast<std::size_t>(colour)]);
      colours = colours && !fore_[static_cast<std::size_t>(colour)].Empty() && !back_[static_cast<std::size_t>(colour)].Empty();
    }
  }
  colours_ = colours;
  if (!colours) {
    fore_ = {};
    back_ = {};
  }
  expand(TermString::EnterBlink, {}, blink_);

  backColourErase = capabilities_.backColourErase;
  expand(TermString::Clear, {}, clear);
  expand(TermString::ClearToEol, {}, eraseLine);
  expand(TermString::ClearToEos, {}, clearToEnd);
  if (!expand(TermString::DeleteLine, {}, deleteLine)) expand(TermString::ParmDeleteLine, {1}, deleteLine);
  if (!expand(TermString::InsertLine, {}, insertLine)) expand(TermString::ParmInsertLine, {1}, insertLine);
  cursorAddress = Length(TermString::CursorAddress, kScreenRows - 1, kScreenColumns - 1) > 0;
  cupTabled_ = templates_[kCup].Ready() &&
               templates_[kCup].MostLength(kScreenRows, kScreenColumns) <= static_cast<int>(kMaxSequenceBytes);
  // Most moves of a frame are cup's: where each row's bytes with the text before them and each
  // column's with the text after take eight at most, a move is two copies.
  cupPieces_ = cupTabled_ && templates_[kCup].FieldTable(0, true, cupRows_, cupRowLengths_) &&
               templates_[kCup].FieldTable(1, false, cupColumns_, cupColumnLengths_);
  // Row and column moves only go with absolute ones: after a delete or insert the cursor is
  // placed afresh.
  if (cursorAddress) {
    columnAddress_ = Length(TermString::ColumnAddress, kScreenColumns - 1) > 0;
    rightCursor_ = Length(TermString::ParmRightCursor, kScreenColumns - 1) > 0;
    expand(TermString::CursorRight, {}, rightOne_);
  }
  if (!cursorAddress || deleteLine.Empty() || insertLine.Empty()) deleteLine = insertLine = Sequence{};
  eraseChars = Length(TermString::EraseChars, kScreenColumns) > 0;
  repeat = Length(TermString::RepeatChar, 'x', kScreenColumns) > 0;

  // The lengths by one number, where the string is prepared or not offered, are all found now:
  // from its tables they are a few instructions each, and the first frame asks for most of them.
  // Others are found when first asked for. Every parameter given here is within the tables
  // (column 0 is never asked for).
  const auto countAll = [&](std::size_t table, bool offered, std::size_t index, auto parameters) {
    auto& lengths = counted_[table];
    if (!offered) {
      lengths.fill(kUnusable);
      return;
    }
    const CapabilityTemplate& prepared = templates_[index];
    if (!prepared.Ready()) return;
    for (int number = 1; number <= kScreenColumns; ++number) {
      const std::array<int, 2> at = parameters(number);
      const int length = prepared.TabledLength(at[0], at[1]);
      lengths[static_cast<std::size_t>(number)] =
          static_cast<std::int16_t>(length == 0 || length > static_cast<int>(kMaxSequenceBytes) ? kUnusable : length);
    }
  };
  static_assert(kScreenColumns < CapabilityTemplate::kTabled && 'x' < CapabilityTemplate::kTabled);
  countAll(kColumnMove, columnAddress_, kHpa, [](int column) { return std::array<int, 2>{column - 1, 0}; });
  countAll(kRightMove, rightCursor_, kCuf, [](int steps) { return std::array<int, 2>{steps, 0}; });
  if (!rightOne_.Empty()) counted_[kRightMove][1] = static_cast<std::int16_t>(rightOne_.Length());
  countAll(kErase, capabilities_.Has(TermString::EraseChars), kEch, [](int count) { return std::array<int, 2>{count, 0}; });
  countAll(kRepeat, capabilities_.Has(TermString::RepeatChar), kRep, [](int count) { return std::array<int, 2>{'x', count}; });
}

int TerminalDialect::Lengthen(std::int8_t& slot, TermString which, int first, int second) const {
  slot = static_cast<std::int8_t>(Length(which, first, second));
  return slot < 0 ? kUnusable : slot;
}

int TerminalDialect::Count(std::size_t table, int number) const {
  int length = -1;
  if (table == kColumnMove) {
    if (columnAddress_) length = Length(TermString::ColumnAddress, number - 1);
  } else if (table == kRightMove) {
    if (number == 1 && !rightOne_.Empty()) {
      length = static_cast<int>(rightOne_.Length());
    } else if (rightCursor_) {
      length = Length(TermString::ParmRightCursor, number);
    }
  } else if (table == kErase) {
    length = Length(TermString::EraseChars, number);
  } else {
    length = Length(TermString::RepeatChar, 'x', number);
  }
  if (length < 0) length = kUnusable;
  counted_[table][static_cast<std::size_t>(number)] = static_cast<std::int16_t>(length);
  return length;
}

namespace {

// Counts the bytes a colour change would put, for weighing ways of drawing without building them.
struct ByteCount {
  int length = 0;
  void Put(std::string_view bytes) { length += static_cast<int>(bytes.size()); }
  void Put(char) { ++length; }
  void PutNumber(int value) { length += DecimalDigits(value); }
};

}  // namespace

// Sending a colour and counting its bytes are the same steps, into a frame or into a count.
template <class Sink>
void TerminalDialect::EmitAttribute(std::uint8_t attribute, int& sent, Sink& out) const {
  const auto fore = static_cast<std::size_t>(Attribute::Fore(attribute));
  const auto back = static_cast<std::size_t>(Attribute::Back(attribute));
  const bool blink = Attribute::Blink(attribute);
  if (colours_ && !fore_[fore].Empty() && (!blink || !blink_.Empty())) {
    const auto last = static_cast<std::uint8_t>(std::max(sent, 0));
    // Only what differs, unless blinking stops or nothing is known: only a reset ends it.
    const bool changes = sent >= 0 && !(Attribute::Blink(last) && !blink);
    if (!changes) out.Put(reset_.View());
    if (!changes || static_cast<std::size_t>(Attribute::Fore(last)) != fore) out.Put(fore_[fore].View());
    if (!changes || static_cast<std::size_t>(Attribute::Back(last)) != back) out.Put(back_[back].View());
    if (blink && (!changes || !Attribute::Blink(last))) out.Put(blink_.View());
  } else {
    out.Put(std::string_view("\x1b[0;"));
    out.PutNumber((fore < 8 ? 30 : 90) + kAnsiOfDos[fore & 7]);
    out.Put(';');
    out.PutNumber(40 + kAnsiOfDos[back]);
    if (blink) out.Put(std::string_view(";5"));
    out.Put('m');
  }
  sent = attribute;
}

template <class Sink>
void TerminalDialect::EmitBackground(std::uint8_t attribute, int& sent, Sink& out) const {
  if (sent >= 0 && Attribute::Back(static_cast<std::uint8_t>(sent)) == Attribute::Back(attribute)) return;
  if (colours_ && sent >= 0) {
    const auto last = static_cast<std::uint8_t>(sent);
    out.Put(back_[static_cast<std::size_t>(Attribute::Back(attribute))].View());
    sent = Attribute::Make(Attribute::Fore(last), Attribute::Back(attribute), Attribute::Blink(last));
    return;
  }
  if (attribute != sent) EmitAttribute(attribute, sent, out);
}

void TerminalDialect::SendChangedAttribute(std::uint8_t attribute, int& sent, ByteWriter& out) const {
  EmitAttribute(attribute, sent, out);
}

void TerminalDialect::SendBackground(std::uint8_t attribute, int& sent, ByteWriter& out) const {
  EmitBackground(attribute, sent, out);
}

int TerminalDialect::ChangedAttributeLength(std::uint8_t attribute, int& sent) const {
  ByteCount count;
  EmitAttribute(attribute, sent, count);
  return count.length;
}

int TerminalDialect::ChangedBackgroundLength(std::uint8_t attribute, int& sent) const {
  ByteCount count;
  EmitBackground(attribute, sent, count);
  return count.length;
}

int TerminalDialect::Length(TermString which, int first, int second) const {
  if (!capabilities_.Has(which)) return -1;
  if (const CapabilityTemplate* prepared = TemplateOf(which)) {
    const int length = prepared->Length(first, second);
    return length == 0 || length > static_cast<int>(kMaxSequenceBytes) ? -1 : length;
  }
  ByteBuffer<kMaxSequenceBytes + 1> bytes;
  const int parameters[2] = {first, second};
  if (!FormatCapability(capabilities_.Get(which), parameters, bytes) || bytes.Length() == 0 ||
      bytes.Length() > kMaxSequenceBytes)
    return -1;
  return static_cast<int>(bytes.Length());
}

void TerminalDialect::PutInterpreted(TermString which, int first, int second, ByteWriter& out) const {
  const int parameters[2] = {first, second};
  FormatCapability(capabilities_.Get(which), parameters, out);
}

void TerminalDialect::PutMove(int fromColumn, int fromRow, int column, int row, ByteWriter& out) const {
  if (!cursorAddress) {
    PutAnsiMove(column, row, out);
    return;
  }
  // The same choice MoveLength weighs. hpa is weighed on the same row only; where cup cannot be
  // used either, hpa is what is put.
  const int to = MoveTo(column, row);
  int address = kUnusable;
  if (fromRow == row) {
    address = MoveToColumn(column);
    const int steps = fromColumn != 0 ? column - fromColumn : 0;
    if (steps > 0) {
      const int right = MoveRight(steps);
      if (right < kUnusable && right <= address && right <= to) {
        if (steps == 1 && static_cast<int>(rightOne_.Length()) == right) {
          out.Put(rightOne_);
        } else {
          PutString(kCuf, TermString::ParmRightCursor, steps, 0, out);
        }
        return;
      }
    }
  }
  if (address <= to) {
    PutString(kHpa, TermString::ColumnAddress, column - 1, 0, out);
  } else {
    PutCup(column, row, out);
  }
}

}  // namespace kestrun
