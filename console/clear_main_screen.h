#pragma once
// The program's blank screen: white on blue (on black in MonoMode), cursor hidden. Start-up,
// shutdown and the missing-file box all begin from it.

#include "console/console.h"

namespace kestrun {

// Clears the active window, which is the whole screen when this is called, and hides the cursor.
void ClearMainScreen(Console& console, bool monoMode);

}  // namespace kestrun
