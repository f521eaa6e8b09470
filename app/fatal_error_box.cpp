#include "app/fatal_error_box.h"

#include "console/frame_row.h"

namespace kestrun {

namespace {

constexpr int kRed = 4;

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
  console.SetBackColour(kRed);  // the foreground stays as it was
  console.ClearWindow();
  // The window was just cleared in these colours, so blank-filled side rows change only the sides.
  for (int row = 1; row <= 5; ++row) WriteFrameRow(console, row, 186, ' ', 34, 186);
  WriteFrameRow(console, 1, 201, 205, 34, 187);
  WriteFrameRow(console, 5, 200, 205, 34, 188);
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
  console.SetBackColour(state.TextBack);
  console.MoveTo(1, 24);
}

}  // namespace kestrun
