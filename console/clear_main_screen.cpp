#include "console/clear_main_screen.h"

#include "console/palette.h"

namespace kestrun {

void ClearMainScreen(Console& console, bool monoMode) {
  console.SetTextColour(palette::kWhite);
  console.SetBackColour(monoMode ? palette::kBlack : palette::kBlue);
  console.ClearWindow();
  console.MoveTo(1, kScreenRows);
  console.ClearToEndOfLine();
  console.SetCursorVisible(false);
}

}  // namespace kestrun
