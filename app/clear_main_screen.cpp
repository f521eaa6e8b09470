#include "app/clear_main_screen.h"

namespace kestrun {

void ClearMainScreen(ProgramState& state) {
  Console& console = state.console;
  console.SetTextColour(15);
  console.SetBackColour(state.MonoMode ? 0 : 1);
  console.ClearWindow();
  console.MoveTo(1, 25);
  console.ClearToEndOfLine();
  console.SetCursorVisible(false);
}

}  // namespace kestrun
