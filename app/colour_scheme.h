#pragma once
// The program-wide colour scheme: the bar and text colours, the highlight and the option bar's row.

#include "app/program_state.h"

namespace kestrun {

// Sets TextFore, TextBack, HighlightFore, HighlightBack and MenuRow; draws nothing.
void SetColourScheme(ProgramState& state, int fore, int back, int highlightFore, int highlightBack, int menuRow);

}  // namespace kestrun
