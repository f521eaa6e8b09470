#pragma once
// The box shown when the data file cannot be opened. The program ends after it.

#include "app/program_state.h"

namespace kestrun {

// Clears the screen, draws the red box naming DataPath and throws ProgramExit{2}: a program that
// could not find its data does not end with success.
[[noreturn]] void ShowMissingFileBox(ProgramState& state);

}  // namespace kestrun
