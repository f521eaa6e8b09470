#include "app/fatal_signals.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>


#include "app/fatal_error_box.h"
#include "app/fault_codes.h"

namespace kestrun {

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The handler runs on its own stack so that it still runs when the main stack has overflowed.
alignas(16) char alternateStack[64 * 1024];

ProgramState* handlerState = nullptr;
TerminalBackend* handlerTerminal = nullptr;
const void* mainStackTop = nullptr;
unsigned long mainStackLimit = 0;
volatile sig_atomic_t installed = 0;

void OnFault(int signal, siginfo_t* info, void*) {
  const int code = FaultCodeForSignal(signal, info != nullptr ? info->si_addr : nullptr, mainStackTop, mainStackLimit);
  if (handlerState != nullptr && handlerTerminal != nullptr) {
    FatalErrorBox(*handlerState, code);
    handlerTerminal->Present(handlerState->console.GetScreen());
    handlerTerminal->RestoreFromSignal();
  }
  _exit(code);
}

}  // namespace

void InstallFatalSignalHandlers(ProgramState& state, TerminalBackend& terminal, const void* stackTop) {
  handlerState = &state;
  handlerTerminal = &terminal;
  mainStackTop = stackTop;
  rlimit limit{};
  mainStackLimit = getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? limit.rlim_cur : 8UL << 20;

  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  sigaltstack(&stack, nullptr);

  struct sigaction action{};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : kFaultSignals) sigaction(signal, &action, nullptr);
  installed = 1;
}

void RemoveFatalSignalHandlers() {
  if (!installed) return;
  for (int signal : kFaultSignals) ::signal(signal, SIG_DFL);
  installed = 0;
}

}  // namespace kestrun
