#pragma once
// The search box opened by F1 in the list view: reads the search text.

#include "app/program_state.h"

namespace kestrun {

// Shows the box, reads the text into SearchText and SearchLength, closes the box, and returns
// true. F1 in the box closes it without a search: SearchText and SearchLength are left as they
// were, and it returns false.
bool RunSearchBox(ProgramState& state);
// Reads one typed line into InputBuffer, upper-cased; at most 24 characters. False when F1 ended
// it rather than Enter.
bool ReadSearchText(ProgramState& state);
// The position of the last non-blank character of InputBuffer; 1 when all are blank.
int TrimmedLength(const ProgramState& state);

}  // namespace kestrun
