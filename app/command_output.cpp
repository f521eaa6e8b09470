#include "app/command_output.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/exit_status.h"
#include "app/usage_text.h"

namespace kestrun {

namespace {

constexpr std::size_t kMaxErrorLine = 600;  // longer messages are cut, the line end kept

// Standard error is written once per message, in one piece, and not retried: nothing is left to
// do when it fails.
void WriteError(std::string_view text) {
  const ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
  (void)ignored;
}

int PrintText(std::string_view text) {
  static OutputChannel out(STDOUT_FILENO);
  out.Write(text);
  return FinishOutput(out, kStatusListed);
}

}  // namespace

void ReportError(std::string_view problem, std::string_view detail) {
  ByteBuffer<kMaxErrorLine + 1> line;
  const auto put = [&line](std::string_view text) {
    // Control bytes (of a path, say) are shown as '?', so the line cannot act on a terminal.
    for (char ch : text) {
      if (line.Length() == kMaxErrorLine) return;
      const auto byte = static_cast<unsigned char>(ch);
      line.Put(byte < 32 || byte == 127 ? '?' : ch);
    }
  };
  put("kestrun: ");
  put(problem);
  if (!detail.empty()) {
    put(": ");
    put(detail);
  }
  line.Put('\n');
  WriteError(line.View());
}

int FinishOutput(OutputChannel& out, int status) {
  if (out.Flush()) return status;
  if (out.Error() == EPIPE) {
    // The reader has gone (`| head -1`): end as a program killed by the closed pipe does, even
    // when SIGPIPE was ignored when the program started.
    signal(SIGPIPE, SIG_DFL);
    sigset_t pipe{};
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipe, nullptr);
    raise(SIGPIPE);
  }
  ReportError("cannot write to standard output", std::strerror(out.Error()));
  return kStatusOutputError;
}

int PrintHelp() { return PrintText(HelpText); }
int PrintVersion() { return PrintText(VersionText); }

int ReportUsageError(const CommandLine& line) {
  ReportError(line.error);
  WriteError(kTryHelp);
  return kStatusUsage;
}

}  // namespace kestrun
