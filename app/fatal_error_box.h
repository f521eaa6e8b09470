#pragma once
// The red box shown when the program ends through a failure it does not handle.

#include <string_view>

#include "app/fault_codes.h"
#include "app/program_state.h"

namespace kestrun {

// Shows the box for `code` and waits one second; does nothing for code 0. Uses no allocation and
// no locks, so a fatal signal's handler may call it.
void FatalErrorBox(ProgramState& state, int code);

}  // namespace kestrun
