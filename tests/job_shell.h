#pragma once
// A small job-control shell for pseudo-terminal tests, run as a PtySession's body: it starts a
// program as a job in a process group of its own, in the foreground or the background, takes the
// terminal back when the job stops, and reads its commands ("fg", "bg") as lines from the
// terminal, as an interactive shell does. What happens is reported to the test (PtySession::Report).

#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/pty_session.h"

namespace kestrun::testing {

// Reports, each followed by its values.
enum JobReport : int {
  kJobStarted = 1000,  // the job's process id
  kJobStopped,         // the stop signal, and 1 when the terminal's modes were those from before the start
  kJobForeground,      // the job has the terminal again and was continued
  kJobBackground,      // the job was continued without the terminal
  kJobEnded,           // the exit status, or minus the signal that ended it
};

inline bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Reads one command line from the terminal; empty at its end.
inline std::string ReadCommand() {
  std::string line;
  char ch = 0;
  while (read(STDIN_FILENO, &ch, 1) == 1) {
    if (ch == '\n' || ch == '\r') {
      if (!line.empty()) return line;
      continue;
    }
    line += ch;
  }
  return line;
}

// `argv[0]` is the program's path. Returns the shell's exit status (0).
inline int RunJobShell(const std::vector<std::string>& argv, bool background = false) {
  // A job-control shell ignores these, so that handing the terminal around never stops it.
  for (int signal : {SIGTTOU, SIGTTIN, SIGTSTP}) ::signal(signal, SIG_IGN);
  termios saved{};
  tcgetattr(STDIN_FILENO, &saved);
  const pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    if (!background) tcsetpgrp(STDIN_FILENO, getpid());
    for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    std::vector<char*> words;
    for (const std::string& word : argv) words.push_back(const_cast<char*>(word.c_str()));
    words.push_back(nullptr);
    execv(words[0], words.data());
    _exit(94);
  }
  setpgid(job, job);
  if (!background) tcsetpgrp(STDIN_FILENO, job);
  PtySession::Report(kJobStarted);
  PtySession::Report(job);
  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) != job) return 95;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      tcsetpgrp(STDIN_FILENO, getpgrp());
      PtySession::Report(kJobEnded);
      PtySession::Report(WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status));
      return 0;
    }
    tcsetpgrp(STDIN_FILENO, getpgrp());
    termios during{};
    tcgetattr(STDIN_FILENO, &during);
    PtySession::Report(kJobStopped);
    PtySession::Report(WSTOPSIG(status));
    PtySession::Report(SameModes(during, saved) ? 1 : 0);
    // As bash does after a job stops: the shell's own modes back for its prompt.
    tcsetattr(STDIN_FILENO, TCSADRAIN, &saved);
    for (;;) {
      const std::string command = ReadCommand();
      if (command == "fg") {
        tcsetpgrp(STDIN_FILENO, job);
        kill(-job, SIGCONT);
        PtySession::Report(kJobForeground);
        break;
      }
      if (command == "bg") {
        kill(-job, SIGCONT);
        PtySession::Report(kJobBackground);
        continue;  // the next command brings it to the foreground
      }
      if (command.empty()) return 96;
    }
  }
}

}  // namespace kestrun::testing
