#pragma once
// The search box opened by F1 in the list view: reads the search text.

#include "app/program_state.h"

namespace kestrun {

// Shows the box, reads the text into SearchText and SearchLength, closes the box.
void RunSearchBox(ProgramState& state);
// Reads one typed line into InputBuffer, upper-cased; at most 24 characters.
void ReadSearchText(ProgramState& state);
// The position of the last non-blank character of InputBuffer; 1 when all are blank.
int TrimmedLength(const ProgramState& state);

}  // namespace kestrun
