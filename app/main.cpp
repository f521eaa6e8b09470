// kestrun [datafile] [MONO]: the dialling-code lookup on the controlling terminal.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/command_line.h"
#include "app/fatal_signals.h"
#include "app/program.h"
#include "app/program_state.h"
#include "console/terminal_backend.h"
#include "data/search_path.h"

int main(int argc, char** argv) {
  int stackTop = 0;
  // Both live for the whole process: the signal handlers reach them until the very end.
  static kestrun::TerminalBackend terminal;
  if (!terminal.Open()) {
    std::fprintf(stderr, "kestrun: cannot use the controlling terminal (/dev/tty): %s\n", std::strerror(errno));
    return 1;
  }
  static kestrun::ProgramState state(terminal);
  kestrun::InstallFatalSignalHandlers(state, terminal, &stackTop);
  kestrun::InstallTerminationHandlers(terminal);

  kestrun::ReadSearchEnvironment(state.DataSearch);
  const int status = kestrun::RunProgram(state, kestrun::ParseCommandLine(argc - 1, argv + 1));
  terminal.Close(state.console.GetScreen());
  return status;
}
