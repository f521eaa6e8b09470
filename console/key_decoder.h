#pragma once
// Turns the bytes a terminal sends into the program's key codes: a character's code, or 0 followed
// by an extended key's scan code (F1 59 ... F10 68, Home 71, Up 72, PgUp 73, Left 75, Right 77,
// End 79, Down 80, PgDn 81, Shift-F1 84 ... Shift-F10 93). Pure: bytes and the time in, codes out.

#include <array>
#include <chrono>
#include <cstddef>
#include <string_view>

namespace kestrun {

// Terminals disagree on a few sequences (ESC [ 23~ is F11 on xterm, Shift-F1 on rxvt and the
// Linux console); the family, taken from TERM, settles them.
enum class TerminalFamily { Xterm, Rxvt, LinuxConsole };
TerminalFamily FamilyFromTerm(std::string_view term);

class KeyDecoder {
 public:
  // How long a lone ESC waits for the rest of a sequence before it counts as the Escape key.
  static constexpr std::chrono::milliseconds kEscapeTimeout{50};

  explicit KeyDecoder(TerminalFamily family = TerminalFamily::Xterm, bool utf8 = true);

  void Feed(unsigned char byte, std::chrono::milliseconds now);
  void Feed(std::string_view bytes, std::chrono::milliseconds now);
  // Time passed with no byte: settles a pending ESC (or an unfinished sequence) once
  // kEscapeTimeout has passed since its first byte.
  void Tick(std::chrono::milliseconds now);
  // True while bytes are held waiting for the rest of a sequence; the caller then waits for
  // more input no longer than Deadline() before calling Tick.
  bool Pending() const;
  std::chrono::milliseconds Deadline() const;

  bool HasKey() const;
  int PopKey();

 private:
  // Filled in by the decoder's implementation.
};

}  // namespace kestrun
