// The program as installed, with one difference for the end-to-end tests of every way out:
// KESTRUN_TEST_FAULT=segv|fpe|abort|stack|throw|oom makes it fail that way when it first asks for
// a key, right after start-up. Unset, it runs as the installed program does.
#include <csignal>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string_view>

#include "app/terminal_main.h"

namespace kestrun {
namespace {

// Recurses until the stack runs out; the volatile buffer keeps each frame alive.
int Overflow(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (depth < 0) return 0;  // never: the stack runs out long before the count wraps
  return Overflow(depth + 1) + frame[0];
}

void TriggerFault(std::string_view fault) {
  if (fault == "segv") std::raise(SIGSEGV);
  if (fault == "fpe") std::raise(SIGFPE);
  if (fault == "abort") std::abort();
  if (fault == "stack") Overflow(0);
  if (fault == "throw") throw std::out_of_range("test fault");
  if (fault == "oom") throw std::bad_alloc();
}

// Passes everything through to the terminal; the first key read fails as asked.
class FaultingBackend final : public ConsoleBackend {
 public:
  explicit FaultingBackend(TerminalBackend& terminal) : terminal_(terminal) {}

  void Present(const Screen& screen) override { terminal_.Present(screen); }
  int ReadKeyCode() override {
    if (!asked_) {
      asked_ = true;
      const char* fault = std::getenv("KESTRUN_TEST_FAULT");
      if (fault != nullptr) TriggerFault(fault);
    }
    return terminal_.ReadKeyCode();
  }
  void DiscardTypeAhead() override { terminal_.DiscardTypeAhead(); }
  void Pause(int milliseconds) override { terminal_.Pause(milliseconds); }
  void StartTone(int hertz) override { terminal_.StartTone(hertz); }
  void StopTone() override { terminal_.StopTone(); }
  void Bell() override { terminal_.Bell(); }
  void SetBreakChecking(bool on) override { terminal_.SetBreakChecking(on); }

 private:
  TerminalBackend& terminal_;
  bool asked_ = false;
};

ConsoleBackend& FaultingFront(TerminalBackend& terminal) {
  static FaultingBackend backend(terminal);
  return backend;
}

}  // namespace
}  // namespace kestrun

int main(int argc, char** argv) {
  return kestrun::RunOnTerminal(kestrun::ParseCommandLine(argc - 1, argv + 1), kestrun::FaultingFront);
}
