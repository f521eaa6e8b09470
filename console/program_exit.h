#pragma once
// Thrown where the program must end from deep inside a procedure (the missing-file box, a terminal
// that hung up, a fatal error). The start-up code catches it, restores the terminal and exits.

namespace kestrun {

// An ordinary end with this exit status: no error box.
struct ProgramExit {
  int status;
};

// A failure the program does not handle: the fatal-error box shows `code`, which is also the exit status.
struct FatalError {
  int code;
};

}  // namespace kestrun
