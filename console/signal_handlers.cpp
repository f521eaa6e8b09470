#include "console/signal_handlers.h"

// What a handler here may enter, and nothing else (each is async-signal-safe):
// - the system calls write, fcntl(F_SETFL), poll, ppoll, raise, kill, sigaction, sigprocmask,
//   tcsetattr, tcgetpgrp, getpgrp, ioctl(TIOCGWINSZ), clock_gettime, clock_nanosleep and _exit;
// - TerminalBackend::RestoreFromSignal, Present and Pause, which use only those calls, the pure
//   renderer and fixed buffers;
// - the FaultReporter, which draws into the in-memory screen and presents it.
// No allocation, no stdio, no locks. Every handler keeps errno as it found it when it returns.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>

#include "console/terminal_backend.h"

namespace kestrun {

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Every other signal that can be caught and whose default action ends the process.
constexpr int kEndingSignals[] = {
    SIGTERM, SIGHUP,  SIGQUIT, SIGINT,  SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
    SIGXCPU, SIGXFSZ, SIGTRAP, SIGSYS,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// The signals that end the program with exit status 128 + the signal once the program asks for it.
constexpr int kStatusSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
constexpr std::size_t kMaxHandled = std::size(kFaultSignals) + std::size(kEndingSignals) + 3;
constexpr int kMaxSignal = 64;  // above every signal number this system gives a handler

// Everything a handler reads or writes. There is one controlling terminal, so one of each.
struct HandlerState {
  TerminalBackend* volatile terminal = nullptr;
  volatile sig_atomic_t wakeFd = -1;
  volatile sig_atomic_t keyFd = -1;     // the key wait's own descriptor, which a wake-up makes non-blocking
  volatile sig_atomic_t waiting = 0;    // the program waits: a hand-back may act at once
  volatile sig_atomic_t woken = 0;      // a wake-up since the key wait last looked at the self-pipe
  volatile sig_atomic_t kicked = 0;     // keyFd was made non-blocking
  volatile sig_atomic_t anyDeferred = 0;
  volatile sig_atomic_t deferred[kMaxSignal + 1] = {};  // hand-backs that came while the program worked
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
  volatile sig_atomic_t endWithStatus = 0;  // kStatusSignals end with 128 + the signal
  volatile sig_atomic_t jobControl = 0;     // SIGTSTP was not ignored at start-up
  FaultReporter volatile faultReporter = nullptr;
  void* volatile faultContext = nullptr;
};
HandlerState handlerState;

// What InstallSignalHandlers replaced, to be put back in reverse order.
struct Replaced {
  int signal;
  struct sigaction previous;
};
struct InstalledHandlers {
  Replaced replaced[kMaxHandled];
  std::size_t count = 0;
  bool stackInstalled = false;
  stack_t previousStack{};
};
InstalledHandlers installed;

// The fatal-error box is drawn on this stack, so that it is still drawn when the main stack has
// overflowed.
alignas(16) char alternateStack[64 * 1024];

bool IsStatusSignal(int signal) {
  for (int listed : kStatusSignals)
    if (listed == signal) return true;
  return false;
}

// Wakes the key wait: the self-pipe for the waits that poll, and for the one that reads the
// terminal straight away its descriptor made non-blocking, so that a read about to start, or
// restarted after this handler, returns at once.
void Wake() {
  handlerState.woken = 1;
  if (const int fd = handlerState.wakeFd; fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(fd, &byte, 1);  // a full pipe already wakes the wait
  }
  if (const int fd = handlerState.keyFd; fd >= 0 && handlerState.waiting) {
    handlerState.kicked = 1;
    fcntl(fd, F_SETFL, O_NONBLOCK);
  }
}

// A hand-back that comes while the program works waits for its next wait, so that it never
// finds a frame half drawn or half written: BeginWait raises it again then.
bool Deferred(int signal) {
  if (handlerState.waiting || signal <= 0 || signal > kMaxSignal) return false;
  handlerState.deferred[signal] = 1;
  handlerState.anyDeferred = 1;
  return true;
}

using HandBackCursor = TerminalBackend::HandBackCursor;

void RestoreTerminal(HandBackCursor cursor) {
  if (TerminalBackend* terminal = handlerState.terminal) terminal->RestoreFromSignal(cursor);
}

bool SetDisposition(int signal, void (*handler)(int), struct sigaction* previous = nullptr) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  return sigaction(signal, &action, previous) == 0;
}

// Ends the process by `signal` as its default action would. Returns only if the system refused
// every step, which a handler can do nothing about.
[[noreturn]] void DieBy(int signal) {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  if (SetDisposition(signal, SIG_DFL) && raise(signal) == 0) sigprocmask(SIG_UNBLOCK, &only, nullptr);
  _exit(128 + signal);  // reached only when the signal could not end the process
}

void OnEndingSignal(int signal) {
  if (Deferred(signal)) return;
  RestoreTerminal(HandBackCursor::AtBottom);
  if (handlerState.endWithStatus && IsStatusSignal(signal)) _exit(128 + signal);
  DieBy(signal);
}

void OnFault(int signal, siginfo_t* info, void*) {
  int code = 0;
  if (FaultReporter reporter = handlerState.faultReporter)
    code = reporter(signal, info != nullptr ? info->si_addr : nullptr, handlerState.faultContext);
  // The box places the cursor where the program leaves it after the box; without a box this is
  // a hand-back like any other signal's.
  RestoreTerminal(code != 0 ? HandBackCursor::AtScreenCursor : HandBackCursor::AtBottom);
  if (code != 0) _exit(code);
  DieBy(signal);
}

// SIGTSTP: the terminal handed back, then the stop the default action makes. A process group
// without a parent shell to resume it (an orphaned one) is not stopped by the kernel; the program
// then simply carries on, as it does after SIGCONT.
void OnStopRequest(int signal) {
  if (Deferred(signal)) return;
  const int savedErrno = errno;
  RestoreTerminal(HandBackCursor::AtBottom);
  struct sigaction ours {};
  if (sigaction(SIGTSTP, nullptr, &ours) == 0 && SetDisposition(SIGTSTP, SIG_DFL)) {
    sigset_t only, before;
    sigemptyset(&only);
    sigaddset(&only, SIGTSTP);
    // Unblocked, a raised SIGTSTP stops the process here until SIGCONT. If the mask cannot be
    // changed, nothing is raised: a pending SIGTSTP would stop the process later without the
    // terminal being handed back.
    if (sigprocmask(SIG_UNBLOCK, &only, &before) == 0) {
      raise(SIGTSTP);
      sigprocmask(SIG_SETMASK, &before, nullptr);
    }
    sigaction(SIGTSTP, &ours, nullptr);  // on failure the next SIGTSTP stops without handing back
  }
  handlerState.continued = 1;
  Wake();
  errno = savedErrno;
}

void OnContinue(int) {
  const int savedErrno = errno;
  handlerState.continued = 1;
  Wake();
  errno = savedErrno;
}

void OnResize(int) {
  const int savedErrno = errno;
  handlerState.resized = 1;
  Wake();
  errno = savedErrno;
}

// Every handler runs with the ending signals and SIGTSTP blocked: one hand-back at a time, and a
// signal that arrives meanwhile acts once the first has ended the process or resumed it.
sigset_t HandlerMask() {
  sigset_t mask;
  sigemptyset(&mask);
  for (int signal : kEndingSignals) sigaddset(&mask, signal);
  sigaddset(&mask, SIGTSTP);
  return mask;
}

bool Install(int signal, const struct sigaction& action) {
  Replaced& slot = installed.replaced[installed.count];
  if (sigaction(signal, &action, &slot.previous) != 0) return false;
  slot.signal = signal;
  ++installed.count;
  return true;
}

bool Ignored(const struct sigaction& action) {
  return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

// Installs `action` for `signal` unless the program was started with it ignored (nohup, a
// background job): then it stays ignored. One call sets the handler and tells what was there;
// where that was "ignored" a second puts it back. The caller has the signal blocked meanwhile, so
// none is taken by our handler in between: one that came is pending, and putting back "ignored"
// discards it, as the kernel does for a pending signal set to be ignored.
bool InstallUnlessIgnored(int signal, const struct sigaction& action, bool& ignored) {
  // What was there goes straight into the next slot, which counts only once it is kept.
  Replaced& slot = installed.replaced[installed.count];
  if (sigaction(signal, &action, &slot.previous) != 0) return false;
  ignored = Ignored(slot.previous);
  if (ignored) return sigaction(signal, &slot.previous, nullptr) == 0;
  slot.signal = signal;
  ++installed.count;
  return true;
}

// Every handler with `mask` (HandlerMask) blocked while it runs.
bool InstallAll(const sigset_t& mask) {
  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  if (sigaltstack(&stack, &installed.previousStack) != 0) return false;
  installed.stackInstalled = true;

  struct sigaction action {};
  action.sa_mask = mask;

  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  for (int signal : kFaultSignals)
    if (!Install(signal, action)) return false;

  // A deferred hand-back returns to the work it interrupted, which carries on as if none came.
  action.sa_handler = OnEndingSignal;
  action.sa_flags = SA_ONSTACK | SA_RESTART;
  bool ignored = false;
  for (int signal : kEndingSignals)
    if (!InstallUnlessIgnored(signal, action, ignored)) return false;

  action.sa_flags = SA_RESTART;
  action.sa_handler = OnStopRequest;
  bool stopIgnored = false;
  if (!InstallUnlessIgnored(SIGTSTP, action, stopIgnored)) return false;
  handlerState.jobControl = !stopIgnored;
  action.sa_handler = OnContinue;
  if (!Install(SIGCONT, action)) return false;
  action.sa_handler = OnResize;
  return Install(SIGWINCH, action);
}

}  // namespace

bool InstallSignalHandlers(TerminalBackend& terminal, int wakeFd, int keyFd) {
  handlerState.resized = 0;
  handlerState.continued = 0;
  handlerState.woken = 0;
  handlerState.kicked = 0;
  handlerState.waiting = 0;
  handlerState.anyDeferred = 0;
  for (volatile sig_atomic_t& flag : handlerState.deferred) flag = 0;
  handlerState.wakeFd = wakeFd;
  handlerState.keyFd = keyFd;
  handlerState.terminal = &terminal;
  // Blocked while InstallUnlessIgnored installs; any that came meanwhile are deferred once they
  // are let in at the end.
  const sigset_t handBacks = HandlerMask();
  sigset_t maskFound;
  sigprocmask(SIG_BLOCK, &handBacks, &maskFound);
  if (InstallAll(handBacks)) {
    sigprocmask(SIG_SETMASK, &maskFound, nullptr);
    return true;
  }
  const int savedErrno = errno;
  // Any that came meanwhile are taken by the handlers in place, as they would have been unblocked.
  sigprocmask(SIG_SETMASK, &maskFound, nullptr);
  RemoveSignalHandlers();
  errno = savedErrno;
  return false;
}

void RemoveSignalHandlers() {
  // Back to the dispositions found, newest first; a failure here leaves our handler, which finds
  // nothing to restore once the terminal is closed.
  while (installed.count > 0) {
    const Replaced& slot = installed.replaced[--installed.count];
    sigaction(slot.signal, &slot.previous, nullptr);
  }
  if (installed.stackInstalled) {
    // The old stack comes back only when it was a real one; "disabled" needs SS_DISABLE alone.
    stack_t previous = installed.previousStack;
    if (previous.ss_flags & SS_DISABLE) previous = stack_t{nullptr, SS_DISABLE, 0};
    sigaltstack(&previous, nullptr);
    installed.stackInstalled = false;
  }
  handlerState.wakeFd = -1;
  handlerState.keyFd = -1;
  handlerState.terminal = nullptr;
  handlerState.jobControl = 0;
}

bool TakeResizeSignal() {
  if (!handlerState.resized) return false;
  handlerState.resized = 0;
  return true;
}

bool TakeContinueSignal() {
  if (!handlerState.continued) return false;
  handlerState.continued = 0;
  return true;
}

bool ContinueSignalPending() { return handlerState.continued != 0; }

std::sig_atomic_t BeginWait() {
  const std::sig_atomic_t was = handlerState.waiting;
  handlerState.waiting = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (!handlerState.anyDeferred) return was;
  handlerState.anyDeferred = 0;
  for (int signal = 1; signal <= kMaxSignal; ++signal) {
    if (!handlerState.deferred[signal]) continue;
    handlerState.deferred[signal] = 0;
    raise(signal);  // its handler acts now
  }
  return was;
}

void EndWait(std::sig_atomic_t was) {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  handlerState.waiting = was;
}

void TakeDeferredSignals() { EndWait(BeginWait()); }

bool WakeUpPending() { return handlerState.woken != 0; }

void ClearWakeUp() { handlerState.woken = 0; }

bool TakeKick() {
  if (!handlerState.kicked) return false;
  handlerState.kicked = 0;
  return true;
}

bool JobControlAllowed() { return handlerState.jobControl != 0; }

void SuspendProcessGroup() { kill(0, SIGTSTP); }

void SetFaultReporter(FaultReporter reporter, void* context) {
  handlerState.faultReporter = nullptr;  // never a reporter with another's context
  handlerState.faultContext = context;
  handlerState.faultReporter = reporter;
}

void InstallTerminationHandlers(TerminalBackend&) { handlerState.endWithStatus = 1; }

}  // namespace kestrun
