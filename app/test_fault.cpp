#include "app/test_fault.h"

#include <csignal>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string_view>

namespace kestrun {

namespace {

// Recurses until the stack runs out; the volatile buffer keeps each frame alive.
int Overflow(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (depth < 0) return 0;  // never: the stack runs out long before the count wraps
  return Overflow(depth + 1) + frame[0];
}

}  // namespace

void TriggerTestFaultIfAsked() {
  const char* value = std::getenv("KESTRUN_TEST_FAULT");
  if (value == nullptr) return;
  const std::string_view fault(value);
  if (fault == "segv") std::raise(SIGSEGV);
  if (fault == "fpe") std::raise(SIGFPE);
  if (fault == "abort") std::abort();
  if (fault == "stack") Overflow(0);
  if (fault == "throw") throw std::out_of_range("test fault");
  if (fault == "oom") throw std::bad_alloc();
}

}  // namespace kestrun
