#include "console/key_decoder.h"

#include "console/cp437.h"
#include "console/key_codes.h"
#include "console/key_sequences.h"

namespace kestrun {
namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kDel = 0x7F;
constexpr int kMaxParameterValue = 9999;  // keeps the arithmetic small; no key needs more
constexpr int kAltO = 24;

bool IsParameterByte(unsigned char byte) { return byte >= 0x30 && byte <= 0x3F; }
bool IsIntermediateByte(unsigned char byte) { return byte >= 0x20 && byte <= 0x2F; }
bool IsFinalByte(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

// xterm's modifier parameter is 1 + the modifier bits; anything else is not a key.
bool ModifierFromParameter(int parameter, unsigned& modifiers) {
  if (parameter < 1 || parameter > 16) return false;
  modifiers |= static_cast<unsigned>(parameter - 1);
  return true;
}

// The scan code a complete sequence stands for, or -1.
int SequenceCode(SequenceShape shape, TerminalFamily family, unsigned modifiers) {
  KeyPress press{};
  if (!FindKey(shape, family, press)) return -1;
  return ExtendedCode(press.key, press.modifiers | modifiers);
}

}  // namespace

TerminalFamily FamilyFromTerm(std::string_view term) {
  if (term.starts_with("rxvt")) return TerminalFamily::Rxvt;
  if (term.starts_with("linux")) return TerminalFamily::LinuxConsole;
  return TerminalFamily::Xterm;
}

KeyDecoder::KeyDecoder(TerminalFamily family, bool utf8) : family_(family), utf8_(utf8) {}

void KeyDecoder::Feed(unsigned char byte, Time now) {
  Tick(now);
  // A byte that breaks off a sequence is decoded again from the settled state; each retry starts
  // from a simpler state, so this ends within a few rounds.
  while (!Step(byte, now)) {
  }
}

void KeyDecoder::Feed(std::string_view bytes, Time now) {
  for (char byte : bytes) Feed(static_cast<unsigned char>(byte), now);
}

void KeyDecoder::Tick(Time now) {
  if (Pending() && now >= Deadline()) Settle();
}

bool KeyDecoder::Pending() const { return state_ != State::Ground; }

KeyDecoder::Time KeyDecoder::Deadline() const {
  return Pending() ? start_ + kEscapeTimeout : kNoDeadline;
}

void KeyDecoder::LimitQueue(std::size_t codes) { limit_ = codes < kQueueCapacity ? codes : kQueueCapacity; }

void KeyDecoder::Discard() {
  Reset();
  head_ = 0;
  count_ = 0;
}

bool KeyDecoder::HasKey() const { return count_ > 0; }

int KeyDecoder::PopKey() {
  if (count_ == 0) return -1;
  const int code = queue_[head_];
  head_ = (head_ + 1) % kQueueCapacity;
  --count_;
  return code;
}

bool KeyDecoder::Step(unsigned char byte, Time now) {
  switch (state_) {
    case State::Ground: return StepGround(byte, now);
    case State::Escape: return StepEscape(byte);
    case State::EscapeEscape: return StepEscapeEscape(byte);
    case State::Csi:
    case State::Ss3: return StepParameters(byte);
    case State::LinuxFunction:
      if (!IsFinalByte(byte)) {
        Settle();
        return false;
      }
      FinishLinuxFunction(byte);
      return true;
    case State::Utf8: return StepUtf8(byte);
  }
  return true;
}

bool KeyDecoder::StepGround(unsigned char byte, Time now) {
  if (byte == kEsc) {
    StartSequence(State::Escape, now);
  } else if (byte == 0) {
    // Ctrl-Space: a bare 0 would read as an extended key's marker.
  } else if (byte == kDel) {
    PushCode(keys::kBackspace);  // the Backspace key of nearly every terminal
  } else if (byte < 0x80) {
    PushCode(byte);
  } else if (!utf8_) {
    PushCharacter(byte);  // Latin-1: the byte is the code point
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    StartSequence(State::Utf8, now);
    codePoint_ = byte & 0x1Fu;
    continuationBytes_ = 1;
    minimumCodePoint_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    StartSequence(State::Utf8, now);
    codePoint_ = byte & 0x0Fu;
    continuationBytes_ = 2;
    minimumCodePoint_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    StartSequence(State::Utf8, now);
    codePoint_ = byte & 0x07u;
    continuationBytes_ = 3;
    minimumCodePoint_ = 0x10000;
  }
  // Any other byte at or above 0x80 cannot begin a UTF-8 character and is dropped.
  return true;
}

bool KeyDecoder::StepEscape(unsigned char byte) {
  if (byte == kEsc) {
    state_ = State::EscapeEscape;
  } else if (byte == '[') {
    state_ = State::Csi;
  } else if (byte == 'O') {
    state_ = State::Ss3;
  } else if (byte == '\t') {
    // The Linux console's Shift-Tab.
    Reset();
    PushExtended(ExtendedCode(Key::BackTab, kShift));
  } else if (byte >= 0x20 && byte < kDel) {
    // Alt with a typed character; one without a scan code of its own is swallowed.
    Reset();
    const int code = AltCharacterCode(byte);
    if (code >= 0) PushExtended(code);
  } else if (byte == kDel) {
    Reset();  // Alt-Backspace: no code here
  } else {
    // A control key or a non-ASCII byte does not continue an ESC: that was the Escape key.
    Settle();
    return false;
  }
  return true;
}

bool KeyDecoder::StepEscapeEscape(unsigned char byte) {
  if (byte == '[' || byte == 'O') {
    // rxvt sends Alt with a special key as ESC and that key's sequence.
    altPrefix_ = true;
    state_ = byte == '[' ? State::Csi : State::Ss3;
    return true;
  }
  // Otherwise the first ESC was the Escape key, and the second is decoded as a fresh one.
  PushCode(kEsc);
  state_ = State::Escape;
  return false;
}

bool KeyDecoder::StepParameters(unsigned char byte) {
  if (byte < 0x20 || byte >= kDel) {
    // A control, DEL or non-ASCII byte inside a sequence: the sequence was broken off.
    Settle();
    return false;
  }
  if (state_ == State::Csi && length_ == 0 && byte == '[') {
    state_ = State::LinuxFunction;
    return true;
  }
  if (length_ < kMaxSequenceLength) {
    ++length_;
  } else {
    malformed_ = true;  // too long for a key; kept only to find where it ends
  }
  if (byte >= '0' && byte <= '9') {
    int& value = parameters_[static_cast<std::size_t>(parameterIndex_)];
    value = value * 10 + (byte - '0');
    if (value > kMaxParameterValue) {
      value = kMaxParameterValue;
      malformed_ = true;
    }
    anyParameter_ = true;
  } else if (byte == ';') {
    anyParameter_ = true;
    if (parameterIndex_ + 1 < kMaxParameters) {
      ++parameterIndex_;
    } else {
      malformed_ = true;  // more parameters than any key sends
    }
  } else if (IsParameterByte(byte)) {
    malformed_ = true;  // ':' sub-parameters and < = > ? markers belong to reports, not keys
  } else if (state_ == State::Csi && byte == '$') {
    FinishCsi(byte);  // rxvt's Shift form (ESC [ 2$) ends on what is formally an intermediate byte
  } else if (IsIntermediateByte(byte)) {
    malformed_ = true;  // no key sequence has intermediates
  } else if (state_ == State::Csi) {
    FinishCsi(byte);  // what is left, 0x40..0x7E, is a final byte
  } else {
    FinishSs3(byte);
  }
  return true;
}

bool KeyDecoder::StepUtf8(unsigned char byte) {
  if ((byte & 0xC0u) != 0x80u) {
    Settle();  // a character cut short: dropped, and this byte starts afresh
    return false;
  }
  codePoint_ = (codePoint_ << 6) | (byte & 0x3Fu);
  if (--continuationBytes_ > 0) return true;
  const char32_t codePoint = codePoint_;
  const bool valid = codePoint >= minimumCodePoint_ && codePoint <= 0x10FFFF &&
                     !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
  Reset();
  if (valid) PushCharacter(codePoint);
  return true;
}

void KeyDecoder::StartSequence(State state, Time now) {
  Reset();
  state_ = state;
  start_ = now;
}

namespace {

// Parameters in the two shapes keys use: `ESC [ n ; m ~` (number, then modifier) and
// `ESC [ 1 ; m X` (X a letter, the 1 a placeholder). False for any other shape.
bool ReadShape(unsigned char final, int count, const std::array<int, 2>& parameters, int& number,
               unsigned& modifiers) {
  if (final == '~') {
    if (count < 1 || parameters[0] < 1) return false;
    number = parameters[0];
  } else {
    if (count >= 1 && parameters[0] > 1) return false;
    number = 0;
  }
  return count < 2 || ModifierFromParameter(parameters[1], modifiers);
}

}  // namespace

KeyDecoder::EndedSequence KeyDecoder::TakeSequence() {
  EndedSequence ended{malformed_, anyParameter_ ? parameterIndex_ + 1 : 0, parameters_, altPrefix_ ? kAlt : 0u};
  Reset();
  return ended;
}

void KeyDecoder::FinishCsi(unsigned char final) {
  auto [malformed, count, parameters, modifiers] = TakeSequence();
  if (malformed) return;

  TerminalFamily family = family_;
  if (count == 1 && (final == '$' || final == '^' || final == '@')) {
    // rxvt marks modifiers with the final byte: $ Shift, ^ Ctrl, @ Ctrl+Shift. Its F11 and F12
    // send 23 and 24 with these finals as themselves, not as its Shift-F1/F2 (23~ 24~).
    modifiers |= final == '$' ? kShift : final == '^' ? kCtrl : kCtrl | kShift;
    final = '~';
    family = TerminalFamily::Xterm;
  }
  int number = 0;
  if (!ReadShape(final, count, parameters, number, modifiers)) return;
  const int code = SequenceCode({Introducer::Csi, final, number}, family, modifiers);
  if (code >= 0) PushExtended(code);
}

void KeyDecoder::FinishSs3(unsigned char final) {
  auto [malformed, count, parameters, modifiers] = TakeSequence();
  if (malformed) return;

  if (count == 0) {
    const int character = KeypadCharacter(final);
    if (character >= 0) {
      PushCode(character);
      return;
    }
  }
  // Older xterm and konsole put a lone modifier in SS3 (ESC O 2 P is Shift-F1).
  if (count == 1 && !ModifierFromParameter(parameters[0], modifiers)) return;
  int number = 0;
  if (count != 1 && !ReadShape(final, count, parameters, number, modifiers)) return;
  const int code = SequenceCode({Introducer::Ss3, final, 0}, family_, modifiers);
  if (code >= 0) PushExtended(code);
}

void KeyDecoder::FinishLinuxFunction(unsigned char final) {
  const unsigned modifiers = altPrefix_ ? kAlt : 0u;
  Reset();
  const int code = SequenceCode({Introducer::LinuxFunction, final, 0}, family_, modifiers);
  if (code >= 0) PushExtended(code);
}

void KeyDecoder::Settle() {
  const State state = state_;
  const bool altPrefix = altPrefix_;
  const bool bareIntroducer = length_ == 0;
  Reset();
  switch (state) {
    case State::Escape:
      PushCode(kEsc);
      break;
    case State::EscapeEscape:
      PushCode(kEsc);
      PushCode(kEsc);
      break;
    case State::Csi:
    case State::Ss3:
      if (!bareIntroducer) break;  // a sequence broken off: swallowed
      // ESC [ or ESC O alone is Alt-[ (no code) or Alt-O; after ESC ESC, the first ESC was the
      // Escape key.
      if (altPrefix) PushCode(kEsc);
      if (state == State::Ss3) PushExtended(kAltO);
      break;
    case State::Ground:
    case State::LinuxFunction:
    case State::Utf8:
      break;
  }
}

void KeyDecoder::Reset() {
  state_ = State::Ground;
  altPrefix_ = false;
  malformed_ = false;
  length_ = 0;
  parameterIndex_ = 0;
  anyParameter_ = false;
  parameters_ = {};
  codePoint_ = 0;
  continuationBytes_ = 0;
  minimumCodePoint_ = 0;
}

void KeyDecoder::PushCode(int code) {
  if (count_ >= limit_) return;
  queue_[(head_ + count_) % kQueueCapacity] = static_cast<std::uint8_t>(code);
  ++count_;
}

void KeyDecoder::PushExtended(int scanCode) {
  if (count_ + 2 > limit_) return;
  PushCode(keys::kExtended);
  PushCode(scanCode);
}

void KeyDecoder::PushCharacter(char32_t codePoint) {
  const int code = Cp437FromCodePoint(codePoint);
  // A glyph that code page 437 shows for a control code (U+263A for 1) would act as that control
  // key, so such characters are dropped with those that have no code at all.
  if (code >= 32) PushCode(code);
}

}  // namespace kestrun
