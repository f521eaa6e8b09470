#pragma once
// Turns the bytes a terminal sends into the program's key codes: a character's code, or 0 followed
// by an extended key's scan code (named in console/key_codes.h). Pure: bytes and the time in,
// codes out.
//
// Bytes are first parsed by grammar (UTF-8, ESC, CSI with parameters and final byte, SS3, the
// Linux console's ESC [ [ x); a complete sequence is then looked up in one table
// (console/key_sequences.cpp). A sequence the table does not know, or one that is broken off, too
// long or left unfinished past kEscapeTimeout, is swallowed whole: none of its bytes reach the
// program as characters, and the byte that broke it off is decoded afresh.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/deadline_wait.h"
#include "console/terminal_family.h"

namespace kestrun {

// TERM rxvt* is Rxvt, linux* the Linux console, anything else (xterm, screen, tmux, vt220) Xterm.
TerminalFamily FamilyFromTerm(std::string_view term);

class KeyDecoder {
 public:
  // A time on any steady clock since its epoch, in nanoseconds (the terminal's monotonic time):
  // a deadline is never rounded.
  using Time = MonotonicTime;
  // Deadline() when nothing is pending: the wait's own "no deadline".
  static constexpr Time kNoDeadline = kestrun::kNoDeadline;
  // How long a lone ESC waits for the rest of a sequence before it counts as the Escape key.
  static constexpr std::chrono::milliseconds kEscapeTimeout{50};
  // Codes held for the caller. One byte yields at most four codes, so feeding up to 256 bytes
  // into an empty queue never overflows it; past capacity further keys are dropped, as a full
  // keyboard buffer drops them, and an extended key is never split from its scan code.
  static constexpr std::size_t kQueueCapacity = 1024;
  // A sequence longer than this is no key; it is swallowed up to its final byte.
  static constexpr int kMaxSequenceLength = 32;

  explicit KeyDecoder(TerminalFamily family = TerminalFamily::Xterm, bool utf8 = true);

  // `now` must not go backwards. A byte arriving after a pending sequence's deadline first settles
  // that sequence, as Tick would.
  void Feed(unsigned char byte, Time now);
  void Feed(std::string_view bytes, Time now);
  // Time passed with no byte: settles a pending ESC (or an unfinished sequence) once
  // kEscapeTimeout has passed since its first byte.
  void Tick(Time now);
  // True while bytes are held waiting for the rest of a sequence; the caller then waits for
  // more input no longer than Deadline() before calling Tick. Deadline() is kNoDeadline when
  // nothing is pending.
  bool Pending() const;
  Time Deadline() const;

  // Holds at most `codes` codes from now on (never more than kQueueCapacity): a smaller keyboard
  // buffer, with the same rule for the keys that do not fit.
  void LimitQueue(std::size_t codes);
  // Drops every code held and any sequence still pending, as if nothing had been typed.
  void Discard();

  bool HasKey() const;
  // The oldest code not yet taken, 0..255; -1 when there is none. A 0 is always followed by its
  // scan code, already in the queue.
  int PopKey();

 private:
  enum class State : std::uint8_t {
    Ground,          // between keys
    Escape,          // ESC seen
    EscapeEscape,    // ESC ESC seen: an Escape key, or Alt with a key's sequence (rxvt)
    Csi,             // ESC [ and its parameter and intermediate bytes so far
    Ss3,             // ESC O and its parameter bytes so far
    LinuxFunction,   // ESC [ [ seen
    Utf8,            // inside a multi-byte UTF-8 character
  };
  static constexpr int kMaxParameters = 2;

  // Decodes one byte in the current state. False when the byte was not taken: the state has been
  // settled and the byte must be decoded again.
  bool Step(unsigned char byte, Time now);
  bool StepGround(unsigned char byte, Time now);
  bool StepEscape(unsigned char byte);
  bool StepEscapeEscape(unsigned char byte);
  bool StepParameters(unsigned char byte);
  bool StepUtf8(unsigned char byte);
  void StartSequence(State state, Time now);
  // What a finished CSI or SS3 sequence held; taking it resets the decoder for the next one.
  struct EndedSequence {
    bool malformed;
    int count;
    std::array<int, kMaxParameters> parameters;
    unsigned modifiers;
  };
  EndedSequence TakeSequence();
  void FinishCsi(unsigned char final);
  void FinishSs3(unsigned char final);
  void FinishLinuxFunction(unsigned char final);
  // Gives up on the pending bytes: a lone ESC becomes the Escape key, anything else is swallowed.
  void Settle();
  void Reset();

  void PushCode(int code);
  void PushExtended(int scanCode);
  void PushCharacter(char32_t codePoint);

  TerminalFamily family_;
  bool utf8_;

  State state_ = State::Ground;
  Time start_{0};                       // when the pending bytes began
  bool altPrefix_ = false;              // the sequence came after an extra ESC
  bool malformed_ = false;              // the sequence can no longer be a key
  int length_ = 0;                      // bytes after the introducer
  int parameterIndex_ = 0;
  bool anyParameter_ = false;
  std::array<int, kMaxParameters> parameters_{};
  char32_t codePoint_ = 0;
  int continuationBytes_ = 0;
  char32_t minimumCodePoint_ = 0;

  std::array<std::uint8_t, kQueueCapacity> queue_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  std::size_t limit_ = kQueueCapacity;
};

}  // namespace kestrun
