#pragma once
// For the end-to-end tests of every way out: KESTRUN_TEST_FAULT=segv|fpe|abort|stack|throw|oom
// makes the program fail that way right after start-up. Unset, it does nothing.

namespace kestrun {

void TriggerTestFaultIfAsked();

}  // namespace kestrun
