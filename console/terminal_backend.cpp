#include "console/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "console/deadline_wait.h"
#include "console/key_codes.h"
#include "console/locale_encoding.h"
#include "console/program_exit.h"
#include "console/terminfo_file.h"

namespace kestrun {

namespace {

constexpr int kHangUpStatus = 129;
// How often a program resumed in the background looks whether it has the terminal again, in case
// no SIGCONT comes with it.
constexpr int kBackgroundCheckMs = 250;
// Rounds of reading what waits in the terminal before a key is taken: enough for the terminal's
// whole input buffer, never an endless loop under a flood.
constexpr int kMaxDrainRounds = 16;
// Within this long of the last read or look, the keys in hand are taken without looking again:
// shorter than anyone types, so only keys that came together (a sequence, a paste) share a look.
constexpr MonotonicTime kInputLookInterval = std::chrono::milliseconds(1);
// How long Close sleeps after its last write (see HandOverLastWrite).
constexpr std::chrono::microseconds kHandOverSleep{50};

termios RawModes(const termios& original) {
  termios raw = original;
  // Every byte arrives as typed: Enter as 13 (no CR to LF), Ctrl-S and Ctrl-Q as keys of the line
  // editor (no flow control), a break as a plain 0, all eight bits.
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  // The frames are written exactly as built.
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // No line editing and no echo; Ctrl-C, Ctrl-\ and Ctrl-Z are keys, not signals; Ctrl-V and
  // Ctrl-O are keys too.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // A read returns as soon as one byte is there; the wait itself is done by poll.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

bool SetModes(int fd, const termios& modes) {
  for (;;) {
    if (tcsetattr(fd, TCSANOW, &modes) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

TerminalBackend::~TerminalBackend() {
  if (open_) Close(lastScreen_);
}

bool TerminalBackend::Open() {
  if (open_) return true;
  undoCount_ = 0;
  // Writes never block: a terminal that takes no more bytes is waited for, and a hand-back may
  // come meanwhile. The descriptors are this open's alone, so the shell's own stays as it was.
  // The key wait reads through one of its own, which blocks until a key comes (or a wake-up
  // makes it non-blocking). The terminal is the one the process already has, so opening it
  // without blocking waits for nothing either way.
  tty_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (tty_ < 0) return false;
  ttyKeys_ = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (ttyKeys_ < 0) {
    const int savedErrno = errno;
    close(tty_);
    tty_ = -1;
    errno = savedErrno;
    return false;
  }
  undo_[undoCount_++] = &TerminalBackend::CloseTerminalDevice;
  if (tcgetattr(tty_, &saved_) != 0) return Fail();
  raw_ = RawModes(saved_);

  int wake[2] = {-1, -1};
  if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) return Fail();
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  undo_[undoCount_++] = &TerminalBackend::CloseWakePipe;

  const bool utf8 = LocaleIsUtf8();
  const char* term = std::getenv("TERM");
  decoder_ = KeyDecoder(FamilyFromTerm(term != nullptr ? term : ""), utf8);
  decoder_.LimitQueue(kTypeAheadCodes);
  renderer_.SetGlyphMode(utf8 ? GlyphMode::Utf8 : GlyphMode::Ascii);
  // Without an entry (or a readable one) the capabilities stay empty and every cell is drawn.
  TerminalCapabilities capabilities;
  LoadTerminalCapabilities(term, EnvironmentTerminfoPlaces(), capabilities);
  renderer_.SetCapabilities(capabilities);
  toneSounding_ = false;
  pendingBells_ = 0;
  DropPending();
  background_ = 0;
  drawn_ = 0;
  undrawn_ = 0;
  scanCodeNext_ = false;
  heldScanCode_ = -1;

  // The handlers come before the first change to the terminal, so that no signal finds raw mode
  // without one. A signal that hands the terminal back acts at once only while the program waits,
  // so none comes in the middle of a frame being drawn or written (console/signal_handlers.h).
  if (!InstallSignalHandlers(*this, wakeWrite_, ttyKeys_)) return Fail();
  undo_[undoCount_++] = &TerminalBackend::RemoveHandlers;
  undo_[undoCount_++] = &TerminalBackend::TakeDeferredHandBacks;
  jobControl_ = JobControlAllowed();

  restored_ = 0;
  if (!ApplyModes()) {
    restored_ = 1;
    return Fail();
  }
  undo_[undoCount_++] = &TerminalBackend::RestoreModes;
  TakeSize();
#if defined(__linux__) && defined(PR_SET_TIMERSLACK)
  // Linux lets a sleep end up to 50 us late by default, to batch wake-ups: the waits are few, and
  // the frame after one is due on time.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
  open_ = 1;
  return true;
}

bool TerminalBackend::Fail() {
  const int savedErrno = errno;
  UndoSetup();
  errno = savedErrno;
  return false;
}

void TerminalBackend::UndoSetup() {
  while (undoCount_ > 0) (this->*undo_[--undoCount_])();
}

void TerminalBackend::CloseTerminalDevice() {
  close(ttyKeys_);
  close(tty_);
  tty_ = ttyKeys_ = -1;
}

void TerminalBackend::CloseWakePipe() {
  close(wakeRead_);
  close(wakeWrite_);
  wakeRead_ = wakeWrite_ = -1;
}

void TerminalBackend::RemoveHandlers() { RemoveSignalHandlers(); }

// A hand-back signal deferred since the last wait is taken now, with the terminal restored.
void TerminalBackend::TakeDeferredHandBacks() { TakeDeferredSignals(); }

void TerminalBackend::Close(const Screen& finalScreen) {
  if (!open_) return;
  Present(finalScreen);
  if (!background_) {
    // The hand-back goes into the same write as the last frames; Present left room for it. Should
    // the frames be dropped for a stop that came meanwhile, the screen is drawn anew once.
    for (int attempt = 0; attempt < 2 && !background_; ++attempt) {
      presenting_ = 1;
      DrawPresented();
      renderer_.Finish(finalScreen, size_, pending_);
      pendingEnd_ = static_cast<std::sig_atomic_t>(pending_.Length());
      presenting_ = 0;
      if (WritePending()) break;
      Present(finalScreen);
    }
    HandOverLastWrite();
  }
  // The modes first, then the handlers, then the descriptors: until the modes are back a signal
  // still finds its handler.
  UndoSetup();
  open_ = 0;
}

void TerminalBackend::RestoreFromSignal(HandBackCursor cursor) {
  // restored_ is clear exactly while raw modes may be on the terminal, from just before Open sets
  // them (open_ comes only after) to Close's undoing.
  if (restored_ || tty_ < 0 || !InForeground()) return;
  // Before the first frame nothing on the screen is the program's: only the modes go back.
  if (drawn_) {
    // Unless the handler came in the middle of presenting, the last screen is drawn first.
    if (!presenting_) DrawPresented();
    WritePendingFromHandler();
    ByteBuffer<kMaxHandBackBytes> bytes;
    if (cursor == HandBackCursor::AtBottom) {
      renderer_.FinishAtRow(bottomRow_, bytes);
    } else {
      renderer_.Finish(lastScreen_, size_, bytes);
    }
    WriteAll(bytes.View());
  }
  RestoreModes();
}

void TerminalBackend::RestoreModes() {
  if (restored_) return;
  restored_ = 1;
  // In the background the modes are the shell's now; writing them would stop the process.
  if (InForeground()) SetModes(tty_, saved_);
}

bool TerminalBackend::InForeground() const {
  const pid_t group = tcgetpgrp(tty_);
  return group < 0 || group == getpgrp();
}

bool TerminalBackend::ApplyModes() {
  if (restored_) return false;
  termios modes = raw_;
  if (breakChecking_) modes.c_lflag |= ISIG;
  return SetModes(tty_, modes);
}

void TerminalBackend::SetBreakChecking(bool on) {
  if (on == breakChecking_) return;  // the modes applied already say so (start-up asks it unchanged)
  breakChecking_ = on;
  if (open_) ApplyModes();
}

void TerminalBackend::Present(const Screen& screen) {
  if (!open_) return;
  if (presenting_) {
    PresentOverInterrupted(screen);
    return;
  }
  presenting_ = 1;
  lastScreen_ = screen;
  TakeContinue();
  // Drawn when the program next waits, pauses or ends: screens presented meanwhile, for keys
  // typed ahead, say, cost nothing on the terminal. In the background, drawn whole once the
  // foreground is back.
  if (!background_) {
    undrawn_ = 1;
    drawn_ = 1;
  }
  presenting_ = 0;
}

// Only with presenting_ set, or outside a wait (where no hand-back acts): a hand-back finds
// either no frame of it or the whole frame.
void TerminalBackend::DrawPresented() {
  if (!undrawn_ || background_) return;
  TakeResize();
  renderer_.Render(lastScreen_, size_, pending_);
  for (; pendingBells_ > 0; --pendingBells_) pending_.Put('\a');
  undrawn_ = 0;
  // Only now is the frame whole: a hand-back from here on writes it before handing back.
  pendingEnd_ = static_cast<std::sig_atomic_t>(pending_.Length());
}

// A fatal signal's handler presents while a frame is being built or written: nothing is known
// of what the terminal shows, so the frames under way are dropped and the handler's frame, from
// the spare buffer, draws everything and goes out at once. The handler never returns to the code
// it interrupted, so nothing of the dropped frames is written after it.
void TerminalBackend::PresentOverInterrupted(const Screen& screen) {
  pendingWritten_ = 0;
  pendingEnd_ = 0;
  undrawn_ = 0;
  renderer_.Invalidate();
  lastScreen_ = screen;
  TakeContinue();
  if (background_) return;
  TakeResize();
  spareFrame_.Clear();
  renderer_.Render(lastScreen_, size_, spareFrame_);
  for (; pendingBells_ > 0; --pendingBells_) spareFrame_.Put('\a');
  drawn_ = 1;
  WriteAll(spareFrame_.View());
}

// The program is about to wait, pause or end: the frames presented since the last write go out,
// in one write unless the terminal takes fewer bytes at a time. A hand-back acts only in a wait,
// so it finds every pending byte either written or not, never a write under way; a wait for a
// full terminal lets it act, with the count of bytes written up to date.
bool TerminalBackend::WritePending() {
  if (!undrawn_ && pendingWritten_ >= pendingEnd_) return true;
  const std::sig_atomic_t nested = presenting_;
  presenting_ = 1;
  // After a hand-back, or a stop since these frames were drawn, the terminal has been the shell's:
  // the frames are dropped, and the next Present draws the whole screen anew.
  const bool current = !restored_ && !ContinueSignalPending();
  if (current) {
    DrawPresented();
    WritePendingBlocked();
  }
  DropPending();
  presenting_ = nested;
  return current;
}

void TerminalBackend::WritePendingBlocked() {
  while (pendingWritten_ < pendingEnd_) {
    const std::sig_atomic_t from = pendingWritten_;
    const ssize_t written = write(tty_, pending_.View().data() + from, static_cast<std::size_t>(pendingEnd_ - from));
    if (written > 0) {
      pendingWritten_ = from + static_cast<std::sig_atomic_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN) {
      // A hand-back may come while the terminal is full; it writes the rest itself.
      pollfd ready{tty_, POLLOUT, 0};
      const std::sig_atomic_t was = BeginWait();
      poll(&ready, 1, 100);
      EndWait(was);
    } else {
      return;  // the terminal is gone; the key wait finds out and ends the program
    }
  }
}

// In a hand-back: the whole frames not yet written go first, so that the terminal is handed
// back after what was last presented, and count as written, so that nothing writes them again.
void TerminalBackend::WritePendingFromHandler() {
  const std::sig_atomic_t from = pendingWritten_;
  const std::sig_atomic_t end = pendingEnd_;
  if (from >= end) return;
  pendingWritten_ = end;
  WriteAll(std::string_view(pending_.View().data() + from, static_cast<std::size_t>(end - from)));
}

// Only while presenting_ is set, or before the handlers are installed: a fatal signal's Present
// then leaves the buffer alone. A hand-back that comes between the steps finds nothing to write.
void TerminalBackend::DropPending() {
  pendingEnd_ = 0;
  pendingWritten_ = 0;
  pending_.Clear();
}

// After a stop (SIGTSTP, Ctrl-Z or SIGSTOP) the shell has had the terminal: in the foreground the
// raw modes go back on and everything is drawn again; in the background nothing is touched.
void TerminalBackend::TakeContinue() {
  if (!TakeContinueSignal() && !background_) return;
  // Frames drawn before the stop are for a screen the shell has had since. Dropped while the
  // modes are still the shell's, so that no hand-back writes them either.
  DropPending();
  if (!InForeground()) {
    background_ = 1;
    return;
  }
  background_ = 0;
  restored_ = 0;
  ApplyModes();
  TakeSize();
  renderer_.Invalidate();
}

void TerminalBackend::TakeResize() {
  if (!TakeResizeSignal()) return;
  TakeSize();
  // Terminals reflow or keep stale cells on a resize: trust nothing that was drawn.
  renderer_.Invalidate();
}

void TerminalBackend::TakeSize() {
  size_ = QuerySize();
  bottomRow_ = TerminalRenderer::BottomRow(size_);
}

TerminalSize TerminalBackend::QuerySize() const {
  winsize window{};
  if (ioctl(tty_, TIOCGWINSZ, &window) != 0 || window.ws_col == 0 || window.ws_row == 0) return TerminalSize{};
  return TerminalSize{window.ws_col, window.ws_row};
}

void TerminalBackend::WriteAll(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t written = write(tty_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN) {
      pollfd ready{tty_, POLLOUT, 0};
      poll(&ready, 1, 100);
    } else {
      return;  // the terminal is gone; the key wait finds out and ends the program
    }
  }
}

int TerminalBackend::ReadKeyCode() {
  for (;;) {
    if (!open_) throw ProgramExit{kHangUpStatus};
    if (heldScanCode_ >= 0 || decoder_.HasKey()) {
      TakeWaitingInput();  // and a hang-up ends the program before any key typed ahead of it
      if (heldScanCode_ >= 0) {
        scanCodeNext_ = false;
        return std::exchange(heldScanCode_, -1);
      }
      const int code = decoder_.PopKey();
      if (scanCodeNext_) {
        scanCodeNext_ = false;
        return code;
      }
      scanCodeNext_ = code == keys::kExtended;
      if (code == keys::kCtrlZ && jobControl_) {
        // As the terminal does with its suspend character: what was typed ahead goes, and the
        // process group is stopped; the handler hands the terminal back first.
        DiscardTypeAhead();
        SuspendProcessGroup();
        continue;
      }
      return code;
    }
    if (background_) {
      WaitInBackground();
      continue;
    }
    WritePending();  // the program waits now: what it presented goes out
    const std::sig_atomic_t was = BeginWait();
    if (decoder_.Deadline() == kNoDeadline && !WakeUpPending()) {
      // The usual wait: one read, which blocks until a key comes or a wake-up makes it return.
      const bool keys = ReadInput(ttyKeys_);
      EndWait(was);
      if (!keys && TakeKick()) fcntl(ttyKeys_, F_SETFL, 0);  // the wake-up is taken below
      continue;
    }
    // Anything woken for from here on writes to the self-pipe, which this wait polls.
    ClearWakeUp();
    pollfd waits[2] = {{tty_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    const int ready = WaitForInput(waits);
    EndWait(was);
    if (ready < 0) throw ProgramExit{kHangUpStatus};
    if (ready == 0) {
      decoder_.Tick(MonotonicNow());
      continue;
    }
    if (waits[1].revents != 0) {
      DrainWakeups();
      Present(lastScreen_);
      if (background_) continue;
    }
    if (waits[0].revents & POLLIN) {
      ReadInput(tty_);
    } else if (waits[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      throw ProgramExit{kHangUpStatus};
    }
  }
}

// Waits for a byte or a wake-up, and while the decoder holds a sequence open, until its deadline
// (ppoll with a timeout never rounded to milliseconds, then looks without sleeping: see
// console/deadline_wait.h). A signal's interruption is no end: every handler that matters writes
// to the self-pipe. The count of ready descriptors, 0 at the deadline, -1 on an error.
int TerminalBackend::WaitForInput(pollfd (&waits)[2]) {
  struct InputWait {
    pollfd* waits;
    MonotonicTime Now() { return MonotonicNow(); }
    int Sleep(MonotonicTime until) {
      const timespec timeout = PollTimeout(until, MonotonicNow());
      return Checked(ppoll(waits, 2, until == kNoDeadline ? nullptr : &timeout, nullptr));
    }
    int Look() { return Checked(poll(waits, 2, 0)); }
    static int Checked(int ready) { return ready < 0 && errno == EINTR ? 0 : ready; }
  } wait{waits};
  return WaitUntil(decoder_.Deadline(), wait);
}

// Reads all that waits in the terminal into the decoder, which keeps kTypeAheadCodes codes and
// drops the rest, so that the terminal's own buffer never holds a backlog either.
void TerminalBackend::TakeWaitingInput() {
  const MonotonicTime now = MonotonicNow();
  if (now - inputLookedAt_ < kInputLookInterval) return;
  for (int round = 0; round < kMaxDrainRounds; ++round) {
    pollfd ready{tty_, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0) {
      inputLookedAt_ = now;
      return;
    }
    if (ready.revents & (POLLHUP | POLLERR | POLLNVAL)) throw ProgramExit{kHangUpStatus};
    if (!(ready.revents & POLLIN)) return;
    ReadInput(tty_);
  }
}

bool TerminalBackend::ReadInput(int fd) {
  char bytes[4096];
  const ssize_t count = read(fd, bytes, sizeof bytes);
  if (count > 0) {
    inputLookedAt_ = MonotonicNow();
    decoder_.Feed(std::string_view(bytes, static_cast<std::size_t>(count)), inputLookedAt_);
    return true;
  }
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  // End of input (0) or a terminal that hung up (EIO): no key will ever come.
  throw ProgramExit{kHangUpStatus};
}

// In the background the terminal's input is not ours: only the self-pipe is waited on, and now
// and then the foreground is checked for.
void TerminalBackend::WaitInBackground() {
  pollfd wake{wakeRead_, POLLIN, 0};
  const timespec timeout{0, kBackgroundCheckMs * 1'000'000L};
  ClearWakeUp();
  const std::sig_atomic_t was = BeginWait();
  const int ready = ppoll(&wake, 1, &timeout, nullptr);
  EndWait(was);
  if (ready > 0) DrainWakeups();
  Present(lastScreen_);
}

void TerminalBackend::DiscardTypeAhead() {
  if (scanCodeNext_ && heldScanCode_ < 0 && decoder_.HasKey()) heldScanCode_ = decoder_.PopKey();
  decoder_.Discard();
  if (open_ && !background_) tcflush(tty_, TCIFLUSH);
}

void TerminalBackend::DrainWakeups() const {
  char bytes[64];
  while (read(wakeRead_, bytes, sizeof bytes) > 0) {
  }
}

void TerminalBackend::Pause(int milliseconds) {
  if (milliseconds <= 0) return;
  // Frames dropped for a stop that came since they were drawn: the screen is drawn anew.
  if (!WritePending()) {
    Present(lastScreen_);
    WritePending();
  }
  // From when the screen is out, so that it shows for the whole time.
  const std::sig_atomic_t was = BeginWait();
  PauseUntil(MonotonicNow() + std::chrono::milliseconds(milliseconds));
  EndWait(was);
}

// On a pseudo-terminal the bytes written reach the other side only when the kernel's worker that
// passes them on has run. It is often queued on this processor, where the teardown and the exit
// would come first and hold the last frame back by up to half a millisecond (a yield does not let
// it run first). A short sleep gives the processor up at once, and the worker runs meanwhile.
void TerminalBackend::HandOverLastWrite() const {
  const timespec sleep{0, std::chrono::nanoseconds(kHandOverSleep).count()};
  nanosleep(&sleep, nullptr);
}

void TerminalBackend::StartTone(int) {
  // A terminal has no speaker to hold a note: each beep rings the bell once, when it starts.
  if (toneSounding_) return;
  toneSounding_ = true;
  Bell();
}

void TerminalBackend::StopTone() { toneSounding_ = false; }

void TerminalBackend::Bell() {
  if (pendingBells_ < kMaxPendingBells) ++pendingBells_;
}

}  // namespace kestrun
