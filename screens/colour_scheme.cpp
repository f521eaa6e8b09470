#include "screens/colour_scheme.h"

namespace kestrun {

void SetColourScheme(ColourScheme& scheme, int fore, int back, int highlightFore, int highlightBack, int menuRow) {
  scheme.TextFore = fore;
  scheme.TextBack = back;
  scheme.HighlightFore = highlightFore;
  scheme.HighlightBack = highlightBack;
  scheme.MenuRow = menuRow;
}

SavedColours SaveTextColours(const ColourScheme& scheme) { return SavedColours{scheme.TextFore, scheme.TextBack}; }

void RestoreTextColours(Console& console, ColourScheme& scheme, SavedColours saved) {
  scheme.TextFore = saved.Fore;
  scheme.TextBack = saved.Back;
  console.SetTextColour(scheme.TextFore);
  console.SetBackColour(scheme.TextBack);
}

}  // namespace kestrun
