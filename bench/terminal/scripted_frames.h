#pragma once
// The screens the program shows while it waits for each key, got by running the same keys on the
// scripted console, and the bytes the terminal renderer makes of them shown one after another.

#include <string>
#include <vector>

#include "console/screen.h"

namespace kestrun::bench {

struct ScriptedFrame {
  Screen screen;
  std::string bytes;  // what takes the terminal from the frame before to this one
};

// Frame 0 is the first screen after start-up over `dataPath`; frame i + 1 the screen after the
// key codes of `steps[i]` (an extended key is 0 and its scan code).
std::vector<ScriptedFrame> ScriptedFrames(const std::string& dataPath, const std::vector<std::vector<int>>& steps);

}  // namespace kestrun::bench
