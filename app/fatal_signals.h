#pragma once
// Faults of the running program (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, a stack overflow) end
// it through the fatal-error box, with the terminal restored.

#include "app/program_state.h"
#include "console/terminal_backend.h"

namespace kestrun {

// `stackTop` is an address near the top of the main stack, to tell a stack overflow from any other
// bad memory access.
void InstallFatalSignalHandlers(ProgramState& state, TerminalBackend& terminal, const void* stackTop);
// Back to the default actions; does nothing when the handlers were never installed.
void RemoveFatalSignalHandlers();

}  // namespace kestrun
