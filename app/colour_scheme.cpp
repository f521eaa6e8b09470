#include "app/colour_scheme.h"

namespace kestrun {

void SetColourScheme(ProgramState& state, int fore, int back, int highlightFore, int highlightBack, int menuRow) {
  state.TextFore = fore;
  state.TextBack = back;
  state.HighlightFore = highlightFore;
  state.HighlightBack = highlightBack;
  state.MenuRow = menuRow;
}

}  // namespace kestrun
