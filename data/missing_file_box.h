#pragma once
// The box shown when the data file cannot be opened. The program ends after it.

#include <string_view>

#include "console/console.h"

namespace kestrun {

// Clears the screen (for `monoMode`), draws the red box naming `dataPath` and throws
// ProgramExit{2}: a program that could not find its data does not end with success.
[[noreturn]] void ShowMissingFileBox(Console& console, bool monoMode, std::string_view dataPath);

}  // namespace kestrun
