#include "app/fatal_error_box.h"

#include "console/frame_row.h"
#include "console/palette.h"

namespace kestrun {

namespace {

struct KnownError {
  int code;
  std::string_view text;
  int column;
};

// The failures the box names in words; any other code leaves its third row empty.
constexpr KnownError kKnownErrors[] = {
    {2, "REQUIRED DATA MISSING", 8}, {4, "TOO MANY OPEN FILES", 9},  {5, "DISK IS FULL", 13},
    {6, "INVALID FILE HANDLE", 9},   {101, "DISK IS FULL", 13},      {150, "DISK WRITE PROTECTED", 8},
    {159, "PRINTER OUT OF PAPER", 8}, {160, "PROBABLE PRINTER ERR", 8},
};

}  // namespace

void FatalErrorBox(ProgramState& state, int code) {
  if (code == 0) return;
  Console& console = state.console;
  console.SetWindow(23, 10, 59, 14);
  console.SetBackColour(palette::kRed);  // the foreground stays as it was
  console.ClearWindow();
  // The window was just cleared in these colours, so blank-filled side rows change only the sides.
  WriteBoxFrame(console, kDoubleFrame, 5, 34);
  console.MoveTo(8, 2);
  console.WriteText("UNRECOVERABLE  ERROR!");
  for (const KnownError& known : kKnownErrors) {
    if (known.code != code) continue;
    console.MoveTo(known.column, 3);
    console.WriteText(known.text);
  }
  console.MoveTo(10, 4);
  console.WriteText("PROGRAM ABORTING");
  console.PauseMs(1000);
  console.SetWindow(1, 1, 80, 25);
  console.SetBackColour(state.scheme.TextBack);
  console.MoveTo(1, 24);
}

}  // namespace kestrun
