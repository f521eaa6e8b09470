#pragma once
// Faults of the running program (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, a stack overflow) end
// it through the fatal-error box, with the terminal restored. The handlers themselves are the
// terminal's (console/signal_handlers.h); this hooks the box into them.

#include "app/program_state.h"
#include "console/terminal_backend.h"

namespace kestrun {

// `stackTop` is an address near the top of the main stack, to tell a stack overflow from any other
// bad memory access.
void InstallFatalSignalHandlers(ProgramState& state, TerminalBackend& terminal, const void* stackTop);
// Takes the box away again: a fault then only hands the terminal back and ends by its signal.
void RemoveFatalSignalHandlers();

}  // namespace kestrun
