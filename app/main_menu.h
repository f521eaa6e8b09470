#pragma once
// The main menu between listings, and the quit question.

#include "app/program_state.h"

namespace kestrun {

// Runs the menu until Quit is chosen, then asks the quit question; QuitConfirmed tells the answer.
void RunMainMenu(ProgramState& state);
// Reads Y or N (beeping at anything else) and sets QuitConfirmed.
void ConfirmQuit(ProgramState& state);
// The two-tone beep for a refused key.
void ErrorBeep(ProgramState& state);

}  // namespace kestrun
