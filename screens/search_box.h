#pragma once
// The search box opened by F1 in the list view: reads the search text.

#include <array>

#include "console/console.h"
#include "data/listing.h"
#include "screens/colour_scheme.h"

namespace kestrun {

struct SearchBoxState {
  std::array<char, kSearchWidth> InputBuffer{};  // the entry field
  SavedColours SearchBoxColours;                 // the list view's colours, put back on closing
};

// Shows the box, reads the text into the listing's SearchText and SearchLength, closes the box,
// and returns true. F1 in the box closes it without a search: SearchText and SearchLength are
// left as they were, and it returns false.
bool RunSearchBox(Console& console, ColourScheme& scheme, SearchBoxState& box, Listing& listing);
// Reads one typed line into InputBuffer, upper-cased; at most 24 characters. False when F1 ended
// it rather than Enter.
bool ReadSearchText(Console& console, SearchBoxState& box);
// The position of the last non-blank character of InputBuffer; 1 when all are blank.
int TrimmedLength(const SearchBoxState& box);

}  // namespace kestrun
