#pragma once
// What the end-to-end tests share: a private directory per test, the program's command line, a
// shell wrapper that records the terminal around a run, and looks into a running process.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/tmux_session.h"

namespace kestrun::e2e {

// The program of this build and the data file shipped beside the sources.
std::string ProgramPath();
// The same program built with a fault injected on request (KESTRUN_TEST_FAULT), from testing/.
std::string FaultProgramPath();
std::string ShippedDataPath();

// Palette numbers as the terminal reports them.
inline constexpr int kBlack = 0, kRed = 1, kBlue = 4, kLightGrey = 7, kYellow = 11, kWhite = 15;

// The screen texts every run shows.
inline constexpr const char* kTitle = "KESTRUN  (Version 2.00)   2/01/90";
inline constexpr const char* kMenuCaption = "Pick an Option-- or Quit";
inline constexpr const char* kQuitQuestion = "Are You Sure You Want To Quit? (Y/N)";
// Printed by the recording wrapper once the program has ended.
inline constexpr const char* kDoneMarker = "KESTRUN-RUN-ENDED";

// A shell command that runs `program` with `arguments`, `environment` (NAME=value words) added
// to its environment (LC_ALL=C.UTF-8 unless given), in place of the shell (exec).
std::string ProgramCommand(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment = {},
                           const std::string& program = ProgramPath());

// The list view: screen rows of its entries, and the columns of an entry from its marker to the
// end of its description.
inline constexpr int kFirstEntryRow = 7, kLastEntryRow = 22;
inline constexpr int kEntryFrom = 6, kEntryTo = 49;

// `text` filled up with blanks to `width` bytes.
inline std::string Padded(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// An entry as the list view shows it, from its marker to the end of its description.
inline std::string Entry(bool marker, const std::string& code, const std::string& state,
                         const std::string& description) {
  return (marker ? "\u2192 " : "  ") + Padded(code, 3) + "   " + Padded(state, 2) + "  " + Padded(description, 32);
}

// `count` copies of `glyph`.
inline std::string Repeated(const std::string& glyph, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += glyph;
  return text;
}

// Polls `condition` every 10 ms until it holds; false on timeout.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s);

// A process's CPU time so far (user and system) in clock ticks, or -1 once it has ended.
long CpuTicks(pid_t pid);
// True once `pid` has ended (gone or a zombie).
bool ProcessEnded(pid_t pid);
// The peak resident size of `pid` in kB (VmHWM), or -1.
long PeakResidentKb(pid_t pid);

class E2eTest : public ::testing::Test {
 protected:
  E2eTest();
  ~E2eTest() override;

  std::string Path(const std::string& name) const { return directory_ + "/" + name; }
  // Writes `bytes` to the file `name` of the test's directory and returns its path.
  std::string WriteFile(const std::string& name, const std::string& bytes) const;
  // The file's contents, or empty when it does not exist.
  std::string ReadFile(const std::string& name) const;

  // Wraps `command` (a ProgramCommand) so that the terminal around the run is recorded:
  // `stty -a` before and after (files stty.before, stty.after), the exit status (file status),
  // the program's process id (file pid), then kDoneMarker printed where the program left the
  // cursor, in whatever colours it left behind. The shell then waits, so the screen stays.
  std::string RecordedCommand(const std::string& command) const;
  // Options of a session working in the test's directory.
  TmuxSession::Options InDirectory(const std::string& term = "tmux-256color") const;

  std::string directory_;
};

}  // namespace kestrun::e2e
