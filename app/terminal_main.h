#pragma once
// The program on the controlling terminal, as main() runs it.

#include "app/command_line.h"
#include "console/console_backend.h"
#include "console/terminal_backend.h"

namespace kestrun {

// What the console reads keys from and presents to, given the opened terminal: the terminal itself
// unless a program puts another backend in front of it.
using BackendInFront = ConsoleBackend& (*)(TerminalBackend& terminal);

// Opens the terminal, installs the fatal-signal and termination handlers, runs the program on the
// parsed command line `line` and hands the terminal back. Returns the exit status: 1 when there is
// no terminal to use, else RunProgram's.
int RunOnTerminal(const CommandLine& line, BackendInFront inFront = nullptr);

}  // namespace kestrun
