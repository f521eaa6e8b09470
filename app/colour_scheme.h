#pragma once
// The two colour schemes the program runs in: colour, and MonoMode's monochrome.

#include "app/program_state.h"

namespace kestrun {

// Sets the scheme MonoMode asks for, with the option bar on `menuRow`; draws nothing.
void ChooseColourScheme(ProgramState& state, int menuRow);

}  // namespace kestrun
