#include "app/terminal_main.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/exit_status.h"
#include "app/fatal_signals.h"
#include "app/program.h"
#include "app/program_state.h"
#include "data/search_path.h"

namespace kestrun {

int RunOnTerminal(const CommandLine& line, BackendInFront inFront) {
  int stackTop = 0;
  // Both live for the whole process: the signal handlers reach them until the very end.
  static TerminalBackend terminal;
  if (!terminal.Open()) {
    std::fprintf(stderr, "kestrun: cannot use the controlling terminal (/dev/tty): %s\n", std::strerror(errno));
    return kStatusNoTerminal;
  }
  // The state over the terminal itself is constant-initialised: it is in the program's image
  // from the start, and nothing of its 42 KiB is built or cleared at run time. One behind a
  // backend put in front of the terminal is made when it is asked for.
  constinit static ProgramState onTerminal(terminal);
  ProgramState* chosen = &onTerminal;
  if (inFront != nullptr) {
    static ProgramState behindFront(inFront(terminal));
    chosen = &behindFront;
  }
  ProgramState& state = *chosen;
  InstallFatalSignalHandlers(state, terminal, &stackTop);
  InstallTerminationHandlers(terminal);

  ReadSearchEnvironment(state.dataFile.Search);
  const int status = RunProgram(state, line);
  terminal.Close(state.console.GetScreen());
  return status;
}

}  // namespace kestrun
