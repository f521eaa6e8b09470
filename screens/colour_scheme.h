#pragma once
// The colour scheme every screen draws in, and the save and restore of the text colours around a
// box. The scheme's one instance is the program's (app/program_state.h); the colour and
// monochrome values it is set to are chosen at start-up and by the main menu
// (app/colour_scheme.cpp).

#include "console/console.h"
#include "console/palette.h"

namespace kestrun {

// The screen row of the option bar in both schemes.
constexpr int kMenuRow = 2;

struct ColourScheme {
  int TextFore = palette::kWhite;
  int TextBack = palette::kLightBlue;
  int HighlightFore = palette::kBlue;
  int HighlightBack = palette::kWhite;
  int MenuRow = kMenuRow;
};

// The list view's white on black, which the search box also makes TextFore and TextBack while
// it is open.
constexpr int kListFore = palette::kWhite, kListBack = palette::kBlack;

// Sets TextFore, TextBack, HighlightFore, HighlightBack and MenuRow; draws nothing.
void SetColourScheme(ColourScheme& scheme, int fore, int back, int highlightFore, int highlightBack, int menuRow);

// TextFore and TextBack as a box found them when it opened; put back when it closes.
struct SavedColours {
  int Fore = palette::kWhite;
  int Back = palette::kLightBlue;
};

SavedColours SaveTextColours(const ColourScheme& scheme);
// TextFore and TextBack from `saved`, and both made the console's current colours.
void RestoreTextColours(Console& console, ColourScheme& scheme, SavedColours saved);

}  // namespace kestrun
