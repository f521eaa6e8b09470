#pragma once
// Start-up, the main loop and shutdown.

#include "app/command_line.h"
#include "app/program_state.h"

namespace kestrun {

// Chooses the colour scheme, finds, opens and loads the data file, clears the screen and writes
// the title.
void StartUp(ProgramState& state, const CommandLine& commandLine);
// Leaves a cleared screen with the cursor shown on its last row.
void Shutdown(ProgramState& state);
// The whole run: start-up, the menu until Quit is confirmed, shutdown. Returns the exit status:
// 0 after Quit, 2 when the data file cannot be found, a fatal error's code after its box.
int RunProgram(ProgramState& state, const CommandLine& commandLine);

}  // namespace kestrun
