// kestrun [OPTIONS] [datafile] [MONO]: the dialling-code lookup on the controlling terminal, or on
// standard output when an option asks for it.
#include "app/command_line.h"
#include "app/command_output.h"
#include "app/lookup.h"
#include "app/standard_descriptors.h"
#include "app/terminal_main.h"

int main(int argc, char** argv) {
  kestrun::OpenClosedStandardDescriptors();
  // Options are taken before anything touches the terminal.
  const kestrun::CommandLine line = kestrun::ParseCommandLine(argc - 1, argv + 1);
  switch (line.action) {
    case kestrun::CommandAction::Help: return kestrun::PrintHelp();
    case kestrun::CommandAction::Version: return kestrun::PrintVersion();
    case kestrun::CommandAction::UsageError: return kestrun::ReportUsageError(line);
    case kestrun::CommandAction::Lookup: {
      static kestrun::SearchEnvironment environment;
      kestrun::ReadSearchEnvironment(environment);
      return kestrun::RunLookup(line, environment);
    }
    case kestrun::CommandAction::FullScreen: break;
  }
  return kestrun::RunOnTerminal(line);
}
