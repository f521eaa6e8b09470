#include "data/missing_file_box.h"

#include "console/clear_main_screen.h"
#include "console/frame_row.h"
#include "console/palette.h"
#include "console/program_exit.h"

namespace kestrun {

namespace {

constexpr int kMissingFileStatus = 2;
constexpr int kBoxRows = 7;
constexpr int kInnerWidth = 34;

}  // namespace

void ShowMissingFileBox(Console& console, bool monoMode, std::string_view dataPath) {
  ClearMainScreen(console, monoMode);
  // The window is 37 columns wide and the frame 36, and the box is not cleared first: its last
  // column keeps the colour of the cleared screen.
  console.SetWindow(22, 9, 58, 15);
  console.SetBackColour(palette::kRed);
  console.SetTextColour(palette::kWhite);
  WriteBoxFrame(console, kSingleSidedFrame, kBoxRows, kInnerWidth);
  console.MoveTo(6, 3);
  console.WriteText("UNABLE TO LOCATE DATA FILE");
  console.MoveTo(6, 4);
  console.WriteText("\"");
  console.WriteGlyphs(dataPath);  // control bytes of a file name show, not act
  console.WriteText("\"");
  console.MoveTo(5, 5);
  console.WriteText("FIX YOUR PATH STATEMENT");
  console.SetWindow(1, 1, 80, 25);
  console.MoveTo(1, 24);
  console.SetCursorVisible(true);
  console.Present();
  throw ProgramExit{kMissingFileStatus};
}

}  // namespace kestrun
