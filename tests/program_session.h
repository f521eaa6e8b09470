#pragma once
// The built program on a pseudo-terminal, for tests of signals, job control and type-ahead: how
// to start it and how to see its process state. AwaitReports (tests/pty_session.h) waits for what a
// job shell (tests/job_shell.h) reports.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/proc_text.h"
#include "tests/pty_session.h"

namespace kestrun::testing {

inline std::string ProgramBinary() { return KESTRUN_BINARY; }
inline std::string ShippedData() { return std::string(KESTRUN_SOURCE_DIR) + "/KESTRUN.DAT"; }

inline constexpr const char* kTitleText = "KESTRUN  (Version 2.00)   2/01/90";
inline constexpr const char* kMenuCaptionText = "Pick an Option-- or Quit";

// In a PtySession's body: the program in place of the child, with the shipped data file. No core
// files are left by the signals that would write one.
inline int ExecProgram(const std::string& data = ShippedData()) {
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  const std::string program = ProgramBinary();
  execl(program.c_str(), program.c_str(), data.c_str(), static_cast<char*>(nullptr));
  return 93;
}

// The state letter of /proc/PID/stat (R, S, T, Z ...), or 0.
inline char ProcessState(pid_t pid) {
  const std::string stat = ProcText(pid, "stat");
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '\0';
}

inline bool IsRaw(const termios& modes) {
  return (modes.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (modes.c_oflag & OPOST) == 0;
}

}  // namespace kestrun::testing
