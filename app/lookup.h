#pragma once
// A lookup from the command line: the entries a search text finds (or a whole listing) printed on
// standard output. No console is built and the terminal is never touched.

#include "app/command_line.h"
#include "data/search_path.h"

namespace kestrun {

// Finds and loads the data file as the full-screen program does, builds the listing and prints
// its entries without the blank padding. Returns the exit status: 0 when an entry was printed, 1
// when none was, 2 when the data file cannot be found or opened, the file-error code after a read
// error, 74 when standard output cannot be written.
int RunLookup(const CommandLine& line, const SearchEnvironment& environment);

}  // namespace kestrun
