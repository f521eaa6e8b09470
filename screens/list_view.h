#pragma once
// The list view: one listing in a double-line frame, sixteen entries at a time, paged in a circle.

#include "app/program_state.h"
#include "data/listing.h"

namespace kestrun {

// Runs the view for `mode` until Escape. F1 opens the search box and rebuilds the view in place.
void RunListView(ProgramState& state, ViewMode mode);
// The title, the frame, and the list colours (white on black) made current.
void DrawListFrame(ProgramState& state);
// Puts back the colours saved when the view opened (state.ListViewColours) and clears the view.
void CloseListView(ProgramState& state);

}  // namespace kestrun
