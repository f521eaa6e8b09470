#pragma once
// Descriptors 0, 1 and 2 that the program was started with closed are opened on /dev/null, so
// that no file the program opens later (the data file, the terminal) takes their place and gets
// written to as standard output or error.

namespace kestrun {

void OpenClosedStandardDescriptors();

}  // namespace kestrun
