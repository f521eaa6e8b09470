#pragma once
// What the console needs from the outside world. The real backend drives the controlling terminal;
// a scripted one (testing/) replays queued keys for tests.

#include "console/screen.h"

namespace kestrun {

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;

  // Make the outside show `screen` (cells, cursor position and visibility). Called before every
  // wait (key, pause) and at the end; the terminal backend renders only what changed and writes
  // it once the program waits, pauses or ends.
  virtual void Present(const Screen& screen) = 0;
  // The next code of the key stream: a character's code, or 0 followed on the next call by an
  // extended key's scan code. Blocks until a key arrives.
  virtual int ReadKeyCode() = 0;
  // Drops the keys typed ahead of the one just read (all but an extended key's own scan code).
  virtual void DiscardTypeAhead() = 0;
  virtual void Pause(int milliseconds) = 0;
  virtual void StartTone(int hertz) = 0;  // only called with hertz > 18
  virtual void StopTone() = 0;
  virtual void Bell() = 0;                // code 7 written to the screen
  virtual void SetBreakChecking(bool on) = 0;
};

}  // namespace kestrun
