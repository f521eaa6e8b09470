#pragma once
// The option bar: a row of option names on MenuRow, one highlighted, its help line below.

#include <array>

#include "console/console.h"
#include "console/fixed_text.h"
#include "screens/colour_scheme.h"

namespace kestrun {

constexpr int kMaxOptions = 6;

struct OptionEntry {
  FixedText<12> Name;  // its first character is the option's hot key
  FixedText<79> Help;
};

// The option bar's table, filled by its caller before each selection.
using OptionTable = std::array<OptionEntry, kMaxOptions>;

// Returns the chosen option (1 to count), count for Escape, or 0 for a function key F1-F10.
int SelectOption(Console& console, const ColourScheme& scheme, const OptionTable& options, int initial, int count);

}  // namespace kestrun
