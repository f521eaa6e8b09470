#pragma once
// The screens the program shows during a session, got by running the same keys on the scripted
// console, and the bytes the terminal renderer makes of them shown one after another.

#include <string>
#include <vector>

#include "console/screen.h"
#include "console/terminfo.h"

namespace kestrun::bench {

struct ScriptedFrame {
  // The screens the terminal is sent, in order: of those presented before a key wait or a pause
  // only the last (unchanged ones included), as the terminal backend draws only that one.
  std::vector<Screen> screens;
  std::string bytes;  // what the renderer sends for them
};

// Frame 0 holds what is presented from start-up over `dataPath` to the first key wait; frame
// i + 1 what is presented while the key codes of `steps[i]` are read (an extended key is 0 and
// its scan code), up to the wait for the next step. The last step ends the program: its frame
// ends with the screen it leaves and the terminal handed back. The renderer draws with
// `capabilities`, as the program does for the same terminal.
std::vector<ScriptedFrame> ScriptedFrames(const std::string& dataPath, const std::vector<std::vector<int>>& steps,
                                          const TerminalCapabilities& capabilities);

}  // namespace kestrun::bench
