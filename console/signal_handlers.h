#pragma once
// Every signal handler of the program, in one place (signal_handlers.cpp). The terminal backend
// installs them all as one step of TerminalBackend::Open, before it changes the terminal, so no
// signal ever finds raw mode without a handler that can undo it:
// - SIGWINCH and SIGCONT only raise a flag and wake the key wait through its self-pipe; the key
//   wait redraws. Nothing is drawn in a handler for them.
// - SIGTSTP hands the terminal back and stops the process as the default action would; SIGCONT
//   then brings raw mode and the whole screen back once the program is in the foreground again.
// - Every other catchable signal whose default action ends the process hands the terminal back
//   and ends the process by that same signal; the faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
//   SIGABRT) first let the program show its fatal-error box and end with the box's code.
// A signal the program was started with ignored stays ignored; with SIGTSTP ignored, Ctrl-Z is a
// plain key.

#include <signal.h>

namespace kestrun {

class TerminalBackend;

// Called inside a fault's handler, on the alternate signal stack: draws what the program shows
// for the fault (its fatal-error box) and returns the exit status to end with. `context` is the
// pointer given with it to SetFaultReporter.
using FaultReporter = int (*)(int signal, const void* faultAddress, void* context);

// Installs the handlers and the alternate signal stack for `terminal`, whose key wait listens on
// `wakeFd`, and leaves the signals BlockHandBackSignals blocks blocked, the mask found kept in
// `maskFound`. Every call's result is checked: on a failure the mask found is put back, then the
// handlers installed so far, and false is returned with errno set.
bool InstallSignalHandlers(TerminalBackend& terminal, int wakeFd, sigset_t& maskFound);
// Puts back every disposition and the signal stack InstallSignalHandlers found.
void RemoveSignalHandlers();

// What the handlers tell the key wait; each call takes its flag.
bool TakeResizeSignal();
bool TakeContinueSignal();
// Whether a SIGCONT is waiting to be taken, leaving it there.
bool ContinueSignalPending();

// Blocks the signals whose handlers hand the terminal back and may return or end the process
// (SIGTSTP and the ending signals; not the faults, which cannot wait), keeping the mask found in
// `previous` for sigprocmask(SIG_SETMASK, ...). Async-signal-safe.
void BlockHandBackSignals(sigset_t& previous);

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
