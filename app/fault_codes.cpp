#include "app/fault_codes.h"

#include <signal.h>

#include <cstdint>

namespace kestrun {

int FaultCodeForSignal(int signal, const void* faultAddress, const void* stackTop, unsigned long stackLimit) {
  switch (signal) {
    case SIGFPE:
      return kDivisionByZero;
    case SIGILL:
      return kIllegalInstruction;
    case SIGABRT:
      return kAborted;
    case SIGSEGV: {
      // A fault just below the stack's lowest page is the stack running over its limit.
      const auto address = reinterpret_cast<std::uintptr_t>(faultAddress);
      const auto top = reinterpret_cast<std::uintptr_t>(stackTop);
      constexpr std::uintptr_t kGuardSlack = 1024 * 1024;
      if (stackTop != nullptr && address <= top && top - address <= stackLimit + kGuardSlack) return kStackOverflow;
      return kInvalidMemoryAccess;
    }
    default:
      return kInvalidMemoryAccess;
  }
}

}  // namespace kestrun
