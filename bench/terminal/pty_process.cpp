#include "bench/terminal/pty_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kestrun::bench {

namespace {

// The calls a program sleeps in while it waits for a key: read, poll, select, pselect6, ppoll by
// their x86-64 numbers. Elsewhere a quiet, sleeping child has to do.
bool IsInputWait(long call) {
#if defined(__x86_64__)
  return call == 0 || call == 7 || call == 23 || call == 270 || call == 271;
#else
  return call >= 0;
#endif
}

}  // namespace

PtyProcess::PtyProcess(const std::vector<std::string>& argv) {
  // Everything the child needs is prepared before the clock starts.
  std::vector<char*> args;
  for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
  args.push_back(nullptr);
  char term[] = "TERM=xterm-256color";
  char locale[] = "LC_ALL=C.UTF-8";
  char* environment[] = {term, locale, nullptr};
  winsize window{};
  window.ws_col = 80;
  window.ws_row = 25;

  started_ = Clock::now();
  child_ = forkpty(&master_, nullptr, nullptr, &window);
  if (child_ == 0) {
    execve(args[0], args.data(), environment);
    _exit(127);
  }
  if (child_ < 0) {
    std::perror("forkpty");
    std::exit(1);
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyProcess::~PtyProcess() {
  if (child_ > 0) Kill();
  if (master_ >= 0) close(master_);
}

bool PtyProcess::ReadAvailable(int waitMs) {
  pollfd ready{master_, POLLIN, 0};
  if (poll(&ready, 1, waitMs) <= 0) return false;
  bool got = false;
  char bytes[65536];
  ssize_t count;
  while ((count = read(master_, bytes, sizeof bytes)) > 0) {
    output_.append(bytes, static_cast<std::size_t>(count));
    got = true;
  }
  return got;
}

std::optional<Clock::time_point> PtyProcess::ReadBytes(std::size_t count, std::chrono::milliseconds limit) {
  const std::size_t target = output_.size() + count;
  const auto deadline = Clock::now() + limit;
  // The reader spins instead of sleeping in poll: woken from a sleep, its own wake-up would count
  // in the time measured, the more the longer it slept, and only the program makes the long
  // waits (the Escape timeout, the answer's pause) that leave the reader idle.
  while (output_.size() < target) {
    if (Clock::now() > deadline) return std::nullopt;
    ReadAvailable(0);
  }
  return Clock::now();
}

bool PtyProcess::ReadUntilWaiting(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (ReadAvailable(static_cast<int>(quiet.count()))) continue;
    if (WaitsForInput()) return true;
  }
  return false;
}

bool PtyProcess::ReadUntilClosed(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, 10) <= 0) continue;
    char bytes[65536];
    const ssize_t count = read(master_, bytes, sizeof bytes);
    if (count > 0) {
      output_.append(bytes, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EAGAIN) {
      return true;  // EIO: no process holds the terminal any more
    }
  }
  return false;
}

bool PtyProcess::WaitsForInput() const {
  std::ifstream stat("/proc/" + std::to_string(child_) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'S') return false;
  std::ifstream syscall("/proc/" + std::to_string(child_) + "/syscall");
  long call = -1;
  // Without the file (a kernel built without it) a sleeping, quiet child has to do.
  if (!(syscall >> call)) return true;
  return IsInputWait(call);
}

Clock::time_point PtyProcess::Type(std::string_view keys) {
  const auto now = Clock::now();
  while (!keys.empty()) {
    const ssize_t written = write(master_, keys.data(), keys.size());
    if (written > 0) keys.remove_prefix(static_cast<std::size_t>(written));
    else if (written < 0 && errno != EAGAIN && errno != EINTR) break;
  }
  return now;
}

long PtyProcess::PeakResidentKiB() const {
  std::ifstream status("/proc/" + std::to_string(child_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

long PtyProcess::Kill() {
  if (child_ <= 0) return -1;
  kill(child_, SIGKILL);
  int status = 0;
  rusage usage{};
  while (wait4(child_, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  child_ = -1;
  return usage.ru_maxrss;
}

}  // namespace kestrun::bench
