#pragma once
// The red box shown when the program ends through a failure it does not handle.

#include <string_view>

#include "app/program_state.h"

namespace kestrun {

// Exit codes for faults of the running program.
constexpr int kDivisionByZero = 200;   // SIGFPE
constexpr int kValueOutOfRange = 201;  // std::out_of_range and other logic errors
constexpr int kStackOverflow = 202;    // SIGSEGV on the stack's guard
constexpr int kOutOfMemory = 203;      // std::bad_alloc
constexpr int kInvalidMemoryAccess = 204;  // SIGSEGV, SIGBUS
constexpr int kIllegalInstruction = 205;   // SIGILL
constexpr int kAborted = 206;              // SIGABRT
constexpr int kUnexpectedException = 207;  // any other uncaught exception

// Shows the box for `code` and waits one second; does nothing for code 0. Uses no allocation and
// no locks, so a fatal signal's handler may call it.
void FatalErrorBox(ProgramState& state, int code);

}  // namespace kestrun
