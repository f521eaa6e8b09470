#include "app/fatal_signals.h"

#include <sys/resource.h>

#include "app/fatal_error_box.h"
#include "app/fault_codes.h"
#include "console/signal_handlers.h"

namespace kestrun {

namespace {

// What the box needs inside the handler (console/signal_handlers.cpp lists what a handler may
// enter); set once at start-up.
struct FaultBoxTarget {
  ProgramState* state = nullptr;
  TerminalBackend* terminal = nullptr;
  const void* stackTop = nullptr;
  unsigned long stackLimit = 0;
};
FaultBoxTarget faultBoxTarget;

int ShowFaultBox(int signal, const void* faultAddress, void* context) {
  const FaultBoxTarget& target = *static_cast<const FaultBoxTarget*>(context);
  const int code = FaultCodeForSignal(signal, faultAddress, target.stackTop, target.stackLimit);
  FatalErrorBox(*target.state, code);
  target.terminal->Present(target.state->console.GetScreen());
  return code;
}

}  // namespace

void InstallFatalSignalHandlers(ProgramState& state, TerminalBackend& terminal, const void* stackTop) {
  rlimit limit{};
  faultBoxTarget.state = &state;
  faultBoxTarget.terminal = &terminal;
  faultBoxTarget.stackTop = stackTop;
  faultBoxTarget.stackLimit =
      getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? limit.rlim_cur : 8UL << 20;
  SetFaultReporter(ShowFaultBox, &faultBoxTarget);
}

void RemoveFatalSignalHandlers() { SetFaultReporter(nullptr, nullptr); }

}  // namespace kestrun
