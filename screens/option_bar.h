#pragma once
// The option bar: a row of option names on MenuRow, one highlighted, its help line below.

#include "app/program_state.h"

namespace kestrun {

// Returns the chosen option (1 to count), count for Escape, or 0 for a function key F1-F10.
// The caller fills state.Options first.
int SelectOption(ProgramState& state, int initial, int count);

}  // namespace kestrun
