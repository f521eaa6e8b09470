#include "app/colour_scheme.h"

#include "console/palette.h"

namespace kestrun {

void ChooseColourScheme(ProgramState& state, int menuRow) {
  using namespace palette;
  if (state.flags.MonoMode) {
    SetColourScheme(state.scheme, kWhite, kBlack, kBlack, kWhite, menuRow);
  } else {
    SetColourScheme(state.scheme, kWhite, kLightBlue, kBlue, kWhite, menuRow);
  }
}

}  // namespace kestrun
