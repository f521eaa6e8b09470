#pragma once
// The console on the controlling terminal: raw mode, only the changed cells written, keys decoded.
// What is presented is drawn when the program next waits for a key, pauses or ends, and goes out
// in one write: of the screens presented meanwhile only the last is drawn.

#include <poll.h>
#include <signal.h>
#include <termios.h>

#include <array>
#include <csignal>
#include <cstddef>

#include "console/byte_buffer.h"
#include "console/console_backend.h"
#include "console/key_decoder.h"
#include "console/screen.h"
#include "console/signal_handlers.h"
#include "console/terminal_renderer.h"

namespace kestrun {

class TerminalBackend final : public ConsoleBackend {
 public:
  TerminalBackend() = default;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;
  // Hands the terminal back (after what was last presented) if Close was never called.
  ~TerminalBackend() override;

  // Opens /dev/tty, installs the signal handlers (console/signal_handlers.h; a signal that hands
  // the terminal back acts only while the program waits for a key or pauses), and only then takes
  // the terminal into raw mode (Ctrl-C arrives as 3). Each step's undoing is registered as the
  // step is made, so a failure undoes exactly what was done. False, with errno set, when there
  // is no controlling terminal or a step fails.
  bool Open();
  bool IsOpen() const { return open_ != 0; }
  // Presents `finalScreen`, then resets attributes, shows the cursor at the screen's cursor and
  // restores the terminal's modes: the last frames and the hand-back in one write. Safe to call
  // more than once.
  void Close(const Screen& finalScreen);
  // Where a hand-back from a signal handler leaves the cursor: at the screen's cursor when the
  // program drew for it (the fatal-error box), else at column 1 of the screen's last row, so
  // that the shell writes below the screen as it does after any full-screen program.
  enum class HandBackCursor { AtScreenCursor, AtBottom };
  // The same restore from a signal handler: async-signal-safe, after whatever was last presented
  // (frames not yet written go out first). Nothing is written while the process group is in the
  // background: the terminal is the shell's then.
  void RestoreFromSignal(HandBackCursor cursor);

  // Present and Pause are async-signal-safe too, so that a fatal signal's handler can draw.
  // Present keeps the screen to be drawn at the next wait, pause or end.
  void Present(const Screen& screen) override;
  // Throws ProgramExit{129} when the terminal hangs up or input ends, before any key typed ahead.
  // Ctrl-Z suspends the program (unless it was started with SIGTSTP ignored) and is no key. At
  // most kTypeAheadCodes codes wait to be read; keys typed beyond them are dropped.
  int ReadKeyCode() override;
  // Drops every key typed ahead: those read from the terminal and those still in its buffer. The
  // scan code of an extended key whose 0 was just read is kept: it belongs to that key.
  void DiscardTypeAhead() override;
  // Writes what was presented, then sleeps: it ends within microseconds of its time, never before.
  void Pause(int milliseconds) override;
  void StartTone(int hertz) override;
  void StopTone() override;
  void Bell() override;
  void SetBreakChecking(bool on) override;

 private:
  // Bells waiting for the next frame; more than this in one frame are heard as one burst anyway.
  static constexpr int kMaxPendingBells = 8;
  static constexpr std::size_t kMaxHandBackBytes = 64;
  using Frame = ByteBuffer<TerminalRenderer::kMaxFrameBytes + kMaxPendingBells>;
  // The pending buffer holds one frame, drawn just before it is written: the largest frame, its
  // bells and the hand-back that may follow it. Only the bytes written into it are ever touched.
  static constexpr std::size_t kPendingBytes =
      TerminalRenderer::kMaxFrameBytes + kMaxPendingBells + kMaxHandBackBytes;
  // The keyboard buffer: 128 codes hold 64 extended keys or 128 characters, so that a paste into
  // the search box arrives whole, while a paste of any size leaves well under a second of work.
  static constexpr int kTypeAheadCodes = 128;
  // Open's steps, each undone by one of these, newest first.
  using Undo = void (TerminalBackend::*)();
  static constexpr int kMaxSetupSteps = 5;

  bool Fail();
  void UndoSetup();
  void CloseTerminalDevice();
  void CloseWakePipe();
  void RemoveHandlers();
  void TakeDeferredHandBacks();
  bool ApplyModes();
  void RestoreModes();
  bool InForeground() const;
  void TakeResize();
  void TakeContinue();
  TerminalSize QuerySize() const;
  void TakeSize();
  void WriteAll(std::string_view bytes) const;
  void PresentOverInterrupted(const Screen& screen);
  // Draws lastScreen_ into the pending frames if it was presented since it was last drawn.
  void DrawPresented();
  bool WritePending();
  void WritePendingBlocked();
  void WritePendingFromHandler();
  void DropPending();
  void HandOverLastWrite() const;
  int WaitForInput(pollfd (&waits)[2]);
  void TakeWaitingInput();
  // Reads what waits in the terminal through `fd` into the decoder: false when nothing came.
  bool ReadInput(int fd);
  void WaitInBackground();
  void DrainWakeups() const;

  std::array<Undo, kMaxSetupSteps> undo_{};
  int undoCount_ = 0;
  int tty_ = -1;
  int ttyKeys_ = -1;   // the key wait's own, blocking unless a wake-up made it non-blocking
  int wakeRead_ = -1;  // the self-pipe a resize writes to
  int wakeWrite_ = -1;
  termios saved_{};  // the modes found at Open, put back exactly at the end
  termios raw_{};
  volatile std::sig_atomic_t open_ = 0;
  volatile std::sig_atomic_t restored_ = 1;
  // Set while Present or a write works on the pending frames: a fatal signal's Present that comes
  // meanwhile draws everything anew on its own.
  volatile std::sig_atomic_t presenting_ = 0;
  volatile std::sig_atomic_t drawn_ = 0;  // a frame has been presented: there is a screen to hand back
  volatile std::sig_atomic_t undrawn_ = 0;  // lastScreen_ has been presented but not drawn yet
  bool breakChecking_ = false;
  // Stopped and resumed in the background: nothing is drawn until the foreground comes back.
  volatile std::sig_atomic_t background_ = 0;
  bool jobControl_ = false;
  bool scanCodeNext_ = false;  // the last code read was an extended key's 0
  int heldScanCode_ = -1;      // its scan code, kept through a DiscardTypeAhead
  // When the terminal's input was last read or found empty: keys read together are taken without
  // looking again each time (a look is a system call, and a burst of keys needs only one).
  MonotonicTime inputLookedAt_ = MonotonicTime::min();
  bool toneSounding_ = false;
  int pendingBells_ = 0;
  TerminalSize size_{};
  // size_'s last row of the screen, kept with it for the signal handlers, which read only this.
  volatile std::sig_atomic_t bottomRow_ = kScreenRows;
  KeyDecoder decoder_;
  TerminalRenderer renderer_;
  Screen lastScreen_{};
  // The frames presented since the last write. The first pendingEnd_ bytes are whole frames, of
  // which the first pendingWritten_ have been written; a hand-back in a signal handler writes the
  // rest and marks them written.
  ByteBuffer<kPendingBytes> pending_;
  volatile std::sig_atomic_t pendingEnd_ = 0;
  volatile std::sig_atomic_t pendingWritten_ = 0;
  Frame spareFrame_;  // for a Present that interrupts another one (a fatal signal mid-frame)
};

}  // namespace kestrun
