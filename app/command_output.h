#pragma once
// The commands that answer on standard output and end: help, version, a usage error, and how any
// of them ends when standard output cannot be written.

#include <string_view>

#include "app/command_line.h"
#include "app/output_channel.h"

namespace kestrun {

// Writes out what `out` holds and gives the exit status: `status` when every write went through;
// after a closed pipe the process ends quietly by SIGPIPE, as a pipeline expects; after any other
// failure one line on standard error and kStatusOutputError.
int FinishOutput(OutputChannel& out, int status);
// One line on standard error, "kestrun: " and `problem` (and `detail`, when given, after ": ").
void ReportError(std::string_view problem, std::string_view detail = {});

int PrintHelp();
int PrintVersion();
// The problem and "Try 'kestrun --help'." on standard error; kStatusUsage.
int ReportUsageError(const CommandLine& line);

}  // namespace kestrun
