#pragma once
// Every signal handler of the program, in one place (signal_handlers.cpp). The terminal backend
// installs them all as one step of TerminalBackend::Open, before it changes the terminal, so no
// signal ever finds raw mode without a handler that can undo it:
// - SIGWINCH and SIGCONT only raise a flag and wake the key wait (its self-pipe, and its read of
//   the terminal made non-blocking); the key wait redraws. Nothing is drawn in a handler for them.
// - A signal that hands the terminal back acts at once only while the program waits (for a key,
//   in a pause, for a full terminal): one that comes while it works is deferred to its next wait,
//   so that it never finds a frame half drawn or half written. Without a mask to change around
//   each wait, the key wait is one read of the terminal.
// - SIGTSTP hands the terminal back and stops the process as the default action would; SIGCONT
//   then brings raw mode and the whole screen back once the program is in the foreground again.
// - Every other catchable signal whose default action ends the process hands the terminal back
//   and ends the process by that same signal; the faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
//   SIGABRT) first let the program show its fatal-error box and end with the box's code.
// A signal the program was started with ignored stays ignored; with SIGTSTP ignored, Ctrl-Z is a
// plain key.

#include <signal.h>

#include <csignal>

namespace kestrun {

class TerminalBackend;

// Called inside a fault's handler, on the alternate signal stack: draws what the program shows
// for the fault (its fatal-error box) and returns the exit status to end with. `context` is the
// pointer given with it to SetFaultReporter.
using FaultReporter = int (*)(int signal, const void* faultAddress, void* context);

// Installs the handlers and the alternate signal stack for `terminal`, whose key wait polls the
// self-pipe `wakeFd` or reads `keyFd`, a descriptor of the terminal of its own that a wake-up makes
// non-blocking. Every call's result is checked: on a failure the handlers installed so far are
// put back, and false is returned with errno set.
bool InstallSignalHandlers(TerminalBackend& terminal, int wakeFd, int keyFd);
// Puts back every disposition and the signal stack InstallSignalHandlers found.
void RemoveSignalHandlers();

// What the handlers tell the key wait; each call takes its flag.
bool TakeResizeSignal();
bool TakeContinueSignal();
// Whether a SIGCONT is waiting to be taken, leaving it there.
bool ContinueSignalPending();

// Around every wait: from BeginWait to EndWait a hand-back acts at once, and BeginWait first
// raises those deferred since the last wait. They nest (a handler may pause): EndWait takes what
// BeginWait returned.
std::sig_atomic_t BeginWait();
void EndWait(std::sig_atomic_t was);
// The deferred hand-backs taken now, outside a wait (when the program ends).
void TakeDeferredSignals();
// A wake-up came since ClearWakeUp: the key wait polls the self-pipe rather than reading.
bool WakeUpPending();
void ClearWakeUp();
// Whether a wake-up made the key descriptor non-blocking since the last call (which clears it).
bool TakeKick();

// Whether SIGTSTP was not ignored when the handlers were installed: only then does Ctrl-Z suspend.
bool JobControlAllowed();
// What the terminal does for its suspend character: SIGTSTP to the whole process group.
void SuspendProcessGroup();

// The program's box for faults; nullptr takes it away again (a fault then hands the terminal back
// and ends the process by its signal).
void SetFaultReporter(FaultReporter reporter, void* context);

// The program's choice for SIGTERM, SIGHUP, SIGQUIT and SIGINT: after handing `terminal` back
// they end it with exit status 128 + the signal rather than by the signal itself (a shell shows
// the same status for both). Other signals are not changed.
void InstallTerminationHandlers(TerminalBackend& terminal);

}  // namespace kestrun
