#pragma once
// The list view: one listing in a double-line frame, sixteen entries at a time, paged in a circle.

#include "app/program_state.h"
#include "data/listing.h"

namespace kestrun {

// Runs the view for `mode` until Escape.
void RunListView(ProgramState& state, ViewMode mode);
void DrawListFrame(ProgramState& state);
void CloseListView(ProgramState& state, int savedFore, int savedBack);

}  // namespace kestrun
