#pragma once
// Small text and drawing helpers every screen uses.

#include <string_view>

#include "console/console.h"
#include "console/fixed_text.h"
#include "screens/colour_scheme.h"

namespace kestrun {

using ScreenText = FixedText<80>;

// Writes `text` (at most 80 characters) in yellow at (column, row) of the current window, then
// goes back to the foreground `TextFore`. The background is not changed.
void WriteAt(Console& console, const ColourScheme& scheme, std::string_view text, int column, int row);
// `count` copies of `ch`; empty for a negative count; at most 80.
ScreenText RepeatChar(char ch, int count);
// A copy with a to z made upper case.
ScreenText UpperText(std::string_view text);

}  // namespace kestrun
