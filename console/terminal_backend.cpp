#include "console/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console/locale_encoding.h"
#include "console/program_exit.h"

namespace kestrun {

namespace {

constexpr int kHangUpStatus = 129;

// Written by the resize handler, read by the backend. There is one controlling terminal, so one
// of each.
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_wakeFd = -1;
TerminalBackend* volatile g_terminal = nullptr;

void OnResize(int) {
  const int savedErrno = errno;
  g_resized = 1;
  const int fd = g_wakeFd;
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(fd, &byte, 1);  // a full pipe already wakes the wait
  }
  errno = savedErrno;
}

void OnTermination(int signal) {
  TerminalBackend* terminal = g_terminal;
  if (terminal != nullptr) terminal->RestoreFromSignal();
  _exit(128 + signal);
}

std::chrono::milliseconds Now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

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
  if (g_terminal == this) g_terminal = nullptr;
  if (open_) Close(lastScreen_);
}

bool TerminalBackend::Open() {
  if (open_) return true;
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  termios original{};
  int wake[2] = {-1, -1};
  if (tcgetattr(fd, &original) != 0 || pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    const int savedErrno = errno;
    close(fd);
    errno = savedErrno;
    return false;
  }
  tty_ = fd;
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  saved_ = original;
  raw_ = RawModes(original);

  const bool utf8 = LocaleIsUtf8();
  const char* term = std::getenv("TERM");
  decoder_ = KeyDecoder(FamilyFromTerm(term != nullptr ? term : ""), utf8);
  renderer_ = TerminalRenderer(utf8 ? GlyphMode::Utf8 : GlyphMode::Ascii);
  toneSounding_ = false;
  pendingBells_ = 0;

  g_resized = 0;
  g_wakeFd = wakeWrite_;
  struct sigaction action {};
  action.sa_handler = OnResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, &previousResizeAction_);

  restored_ = 0;
  if (!ApplyModes()) {
    const int savedErrno = errno;
    sigaction(SIGWINCH, &previousResizeAction_, nullptr);
    restored_ = 1;
    ReleaseDescriptors();
    errno = savedErrno;
    return false;
  }
  size_ = QuerySize();
  open_ = 1;
  return true;
}

void TerminalBackend::Close(const Screen& finalScreen) {
  if (!open_) return;
  Present(finalScreen);
  frame_.Clear();
  renderer_.Finish(finalScreen, size_, frame_);
  WriteAll(frame_.View());
  RestoreModes();
  // From here a signal finds nothing to restore and no descriptor to write to.
  open_ = 0;
  g_wakeFd = -1;
  sigaction(SIGWINCH, &previousResizeAction_, nullptr);
  ReleaseDescriptors();
}

void TerminalBackend::ReleaseDescriptors() {
  g_wakeFd = -1;
  for (int* fd : {&tty_, &wakeRead_, &wakeWrite_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

void TerminalBackend::RestoreFromSignal() {
  if (!open_ || restored_) return;
  ByteBuffer<64> bytes;
  renderer_.Finish(lastScreen_, size_, bytes);
  WriteAll(bytes.View());
  RestoreModes();
}

void TerminalBackend::RestoreModes() {
  if (restored_) return;
  restored_ = 1;
  SetModes(tty_, saved_);
}

bool TerminalBackend::ApplyModes() {
  if (restored_) return false;
  termios modes = raw_;
  if (breakChecking_) modes.c_lflag |= ISIG;
  return SetModes(tty_, modes);
}

void TerminalBackend::SetBreakChecking(bool on) {
  breakChecking_ = on;
  if (open_) ApplyModes();
}

void TerminalBackend::Present(const Screen& screen) {
  if (!open_) return;
  // A fatal signal may arrive while a frame is being built or written: the handler's frame then
  // goes into the spare buffer and redraws everything, as nothing is known of what was shown.
  const bool interrupting = presenting_ != 0;
  presenting_ = 1;
  Frame& frame = interrupting ? spareFrame_ : frame_;
  if (interrupting) renderer_.Invalidate();
  lastScreen_ = screen;
  TakeResize();
  frame.Clear();
  renderer_.Render(lastScreen_, size_, frame);
  for (; pendingBells_ > 0; --pendingBells_) frame.Put('\a');
  WriteAll(frame.View());
  if (!interrupting) presenting_ = 0;
}

void TerminalBackend::TakeResize() {
  if (!g_resized) return;
  g_resized = 0;
  size_ = QuerySize();
  // Terminals reflow or keep stale cells on a resize: trust nothing that was drawn.
  renderer_.Invalidate();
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
    if (decoder_.HasKey()) return decoder_.PopKey();
    if (!open_) throw ProgramExit{kHangUpStatus};
    int timeout = -1;
    if (decoder_.Pending()) {
      // At least a millisecond, so that a sequence the decoder keeps open cannot make this spin.
      const auto left = decoder_.Deadline() - Now();
      timeout = static_cast<int>(std::clamp<long long>(left.count(), 1, 1000));
    }
    pollfd waits[2] = {{tty_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    const int ready = poll(waits, 2, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw ProgramExit{kHangUpStatus};
    }
    if (ready == 0) {
      decoder_.Tick(Now());
      continue;
    }
    if (waits[1].revents != 0) {
      DrainWakeups();
      Present(lastScreen_);
    }
    if (waits[0].revents & POLLIN) {
      ReadInput();
    } else if (waits[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      throw ProgramExit{kHangUpStatus};
    }
  }
}

void TerminalBackend::ReadInput() {
  char bytes[256];
  const ssize_t count = read(tty_, bytes, sizeof bytes);
  if (count > 0) {
    decoder_.Feed(std::string_view(bytes, static_cast<std::size_t>(count)), Now());
    return;
  }
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  // End of input (0) or a terminal that hung up (EIO): no key will ever come.
  throw ProgramExit{kHangUpStatus};
}

void TerminalBackend::DrainWakeups() const {
  char bytes[64];
  while (read(wakeRead_, bytes, sizeof bytes) > 0) {
  }
}

void TerminalBackend::Pause(int milliseconds) {
  if (milliseconds <= 0) return;
  timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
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

void InstallTerminationHandlers(TerminalBackend& terminal) {
  g_terminal = &terminal;
  struct sigaction action {};
  action.sa_handler = OnTermination;
  sigemptyset(&action.sa_mask);
  // One restore at a time: the other termination signals wait until the first has ended us.
  for (int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) sigaddset(&action.sa_mask, signal);
  for (int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) {
    // A signal the program was started with ignored (nohup, a background job) stays ignored.
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace kestrun
