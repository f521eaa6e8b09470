#pragma once
// The list view: one listing in a double-line frame, sixteen entries at a time, paged in a circle.

#include "console/console.h"
#include "data/listing.h"
#include "data/record_store.h"
#include "screens/colour_scheme.h"
#include "screens/search_box.h"

namespace kestrun {

struct ListViewState {
  int ListPosition = 1;
  SavedColours ListViewColours;  // the menu's colours, put back when the view closes
};

// Runs the view for `mode` over `records` until Escape, building `listing`. F1 opens the search
// box and rebuilds the view in place; when F1 closes the box again, the view shows the same
// listing and page as before, not rebuilt.
void RunListView(Console& console, ColourScheme& scheme, const RecordStore& records, Listing& listing,
                 ListViewState& view, SearchBoxState& searchBox, ViewMode mode);
// The title, the frame, and the list colours (white on black) made current.
void DrawListFrame(Console& console, ColourScheme& scheme);
// Puts back the colours saved when the view opened (ListViewColours) and clears the view.
void CloseListView(Console& console, ColourScheme& scheme, const ListViewState& view);

}  // namespace kestrun
