#pragma once
// The console on the controlling terminal: raw mode, only the changed cells written, keys decoded.

#include <termios.h>

#include <csignal>

#include "console/byte_buffer.h"
#include "console/console_backend.h"
#include "console/key_decoder.h"
#include "console/screen.h"
#include "console/terminal_renderer.h"

namespace kestrun {

class TerminalBackend final : public ConsoleBackend {
 public:
  TerminalBackend() = default;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;
  // Hands the terminal back (after what was last presented) if Close was never called.
  ~TerminalBackend() override;

  // Opens /dev/tty and takes it into raw mode (Ctrl-C arrives as 3). False, with errno set, when
  // there is no controlling terminal.
  bool Open();
  bool IsOpen() const { return open_ != 0; }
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

 private:
  // Bells waiting for the next write; more than this in one frame are heard as one burst anyway.
  static constexpr int kMaxPendingBells = 8;
  using Frame = ByteBuffer<TerminalRenderer::kMaxFrameBytes + kMaxPendingBells>;

  bool ApplyModes();
  void RestoreModes();
  void TakeResize();
  TerminalSize QuerySize() const;
  void WriteAll(std::string_view bytes) const;
  void ReadInput();
  void DrainWakeups() const;
  void ReleaseDescriptors();

  int tty_ = -1;
  int wakeRead_ = -1;  // the self-pipe a resize writes to
  int wakeWrite_ = -1;
  termios saved_{};  // the modes found at Open, put back exactly at the end
  termios raw_{};
  struct sigaction previousResizeAction_ {};
  volatile std::sig_atomic_t open_ = 0;
  volatile std::sig_atomic_t restored_ = 1;
  volatile std::sig_atomic_t presenting_ = 0;
  bool breakChecking_ = false;
  bool toneSounding_ = false;
  int pendingBells_ = 0;
  TerminalSize size_{};
  KeyDecoder decoder_;
  TerminalRenderer renderer_;
  Screen lastScreen_{};
  Frame frame_;
  Frame spareFrame_;  // for a Present that interrupts another one (a fatal signal mid-frame)
};

// SIGTERM, SIGHUP and SIGQUIT restore the terminal and end the program with 128 + the signal;
// so does SIGINT, which only arrives while break checking is on. A signal the program was started
// with ignored stays ignored.
void InstallTerminationHandlers(TerminalBackend& terminal);

}  // namespace kestrun
