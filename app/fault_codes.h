#pragma once
// The exit codes of faults of the running program, and which fault signal stands for which.

namespace kestrun {

constexpr int kDivisionByZero = 200;       // SIGFPE
constexpr int kValueOutOfRange = 201;      // std::out_of_range and other logic errors
constexpr int kStackOverflow = 202;        // SIGSEGV on the stack's guard
constexpr int kOutOfMemory = 203;          // std::bad_alloc
constexpr int kInvalidMemoryAccess = 204;  // SIGSEGV, SIGBUS
constexpr int kIllegalInstruction = 205;   // SIGILL
constexpr int kAborted = 206;              // SIGABRT
constexpr int kUnexpectedException = 207;  // any other uncaught exception

// The exit code a fault signal stands for; `faultAddress` is where a SIGSEGV struck.
int FaultCodeForSignal(int signal, const void* faultAddress, const void* stackTop, unsigned long stackLimit);

}  // namespace kestrun
