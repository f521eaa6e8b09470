#pragma once
// The program's blank screen: white on blue (on black in MonoMode), cursor hidden.

#include "app/program_state.h"

namespace kestrun {

// Clears the active window, which is the whole screen when this is called, and hides the cursor.
void ClearMainScreen(ProgramState& state);

}  // namespace kestrun
