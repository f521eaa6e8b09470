#pragma once
// The console on the controlling terminal: raw mode, only the changed cells written, keys decoded.

#include "console/console_backend.h"
#include "console/screen.h"

namespace kestrun {

class TerminalBackend final : public ConsoleBackend {
 public:
  // Opens /dev/tty and takes it into raw mode (Ctrl-C arrives as 3). False, with errno set, when
  // there is no controlling terminal.
  bool Open();
  // Presents `finalScreen`, then resets attributes, shows the cursor at the screen's cursor and
  // restores the terminal's modes. Safe to call more than once.
  void Close(const Screen& finalScreen);
  // The same restore from a signal handler: async-signal-safe, after whatever was last presented.
  void RestoreFromSignal();

  // Present and Pause are async-signal-safe too, so that a fatal signal's handler can draw.
  void Present(const Screen& screen) override;
  // Throws ProgramExit{129} when the terminal hangs up or input ends.
  int ReadKeyCode() override;
  void Pause(int milliseconds) override;
  void StartTone(int hertz) override;
  void StopTone() override;
  void Bell() override;
  void SetBreakChecking(bool on) override;
};

// SIGTERM, SIGHUP and SIGQUIT restore the terminal and end the program with 128 + the signal.
void InstallTerminationHandlers(TerminalBackend& terminal);

}  // namespace kestrun
