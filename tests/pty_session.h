#pragma once
// Runs a piece of code in a child process whose controlling terminal is a fresh pseudo-terminal,
// and lets the test type into it, read what it draws and resize it. The test keeps a descriptor
// of the terminal's own side, so its modes can be read even after the child has ended.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrun::testing {

using namespace std::chrono_literals;

struct ChildEnd {
  bool exited = false;  // false: killed by `signal`, or still running at the deadline (signal 0)
  int status = -1;
  int signal = 0;
};

class PtySession {
 public:
  // `body` runs in the child with TERM and LC_ALL set as given; what it returns is its exit
  // status. Report() sends numbers back to the test.
  PtySession(std::function<int()> body, int columns = 80, int rows = 25, const char* locale = "C.UTF-8") {
    winsize window{};
    window.ws_col = static_cast<unsigned short>(columns);
    window.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&master_, &slave_, nullptr, nullptr, &window) != 0 || pipe(reports_) != 0) std::abort();
    tcgetattr(slave_, &startModes_);
    child_ = fork();
    if (child_ == 0) {
      close(master_);
      close(reports_[0]);
      ReportFd() = reports_[1];
      const int slave = dup(slave_);
      if (login_tty(slave) != 0) _exit(90);
      close(slave_);
      // A test started in the background may have inherited these as ignored.
      for (int signal : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) std::signal(signal, SIG_DFL);
      setenv("TERM", "xterm", 1);
      setenv("LC_ALL", locale, 1);
      int status = 91;
      try {
        status = body();
      } catch (...) {
        status = 92;
      }
      _exit(status);
    }
    close(reports_[1]);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }

  ~PtySession() {
    if (child_ > 0 && !reaped_) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    CloseMaster();
    close(slave_);
    close(reports_[0]);
  }

  // In the child: one number for the test.
  static void Report(int value) {
    [[maybe_unused]] const ssize_t written = write(ReportFd(), &value, sizeof value);
  }

  void Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = write(master_, bytes.data(), bytes.size());
      if (written > 0) bytes.remove_prefix(static_cast<std::size_t>(written));
      else if (written < 0 && errno != EAGAIN && errno != EINTR) return;
    }
  }

  // Reads what the child draws until `needle` has appeared after `from` in the output.
  bool WaitFor(std::string_view needle, std::size_t from = 0, std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (output_.find(needle, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Drain(20);
    }
    return true;
  }

  const std::string& Output() const { return output_; }

  // The terminal's modes before the child ran, so before it could change them.
  const termios& StartModes() const { return startModes_; }

  termios Modes() const {
    termios modes{};
    tcgetattr(slave_, &modes);
    return modes;
  }

  void Resize(int columns, int rows) {
    winsize window{};
    window.ws_col = static_cast<unsigned short>(columns);
    window.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &window);  // the kernel tells the child with SIGWINCH
  }

  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  pid_t Child() const { return child_; }

  // Waits for the child to end, reading its output meanwhile so that it never blocks writing.
  ChildEnd Wait(std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(child_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return ChildEnd{};
      if (master_ >= 0) {
        Drain(10);
      } else {
        usleep(10000);
      }
    }
    reaped_ = true;
    if (master_ >= 0) Drain(0);
    if (WIFEXITED(status)) return ChildEnd{true, WEXITSTATUS(status), 0};
    return ChildEnd{false, -1, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
  }

  // Reads what the child has written so far, with nothing to wait for.
  void TakeOutput() {
    if (master_ >= 0) Drain(0);
  }

  // The numbers the child reported (all of them once it has ended).
  std::vector<int> Reports() {
    std::vector<int> values;
    int value = 0;
    fcntl(reports_[0], F_SETFL, fcntl(reports_[0], F_GETFL) | O_NONBLOCK);
    while (read(reports_[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) values.push_back(value);
    return values;
  }

 private:
  static int& ReportFd() {
    static int fd = -1;
    return fd;
  }

  // Waits up to `waitMs` for output, then reads whatever the child has written. Bytes written to
  // the terminal's side reach this one by a kernel worker, which under load runs late: poll does
  // not see them until it has, but a read that finds nothing passed on yet passes them on itself.
  // So the read is made whatever poll says, and once the child has done something the test can
  // see (ended, reported), every byte it wrote before that is in Output().
  void Drain(int waitMs) {
    pollfd ready{master_, POLLIN, 0};
    poll(&ready, 1, waitMs);
    char bytes[4096];
    ssize_t count;
    while ((count = read(master_, bytes, sizeof bytes)) > 0) output_.append(bytes, static_cast<std::size_t>(count));
  }

  int master_ = -1, slave_ = -1;
  termios startModes_{};
  int reports_[2] = {-1, -1};
  pid_t child_ = -1;
  bool reaped_ = false;
  std::string output_;
};

// Collects reports into `reports` until there are `count`, reading the output meanwhile; then
// everything the child wrote before its last report is in the output too.
inline bool AwaitReports(PtySession& session, std::vector<int>& reports, std::size_t count,
                         std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (reports.size() < count) {
    for (int value : session.Reports()) reports.push_back(value);
    if (reports.size() >= count) break;
    if (std::chrono::steady_clock::now() > deadline) return false;
    session.WaitFor("\x01\x02never", session.Output().size(), std::chrono::milliseconds(20));
  }
  session.TakeOutput();
  return true;
}

}  // namespace kestrun::testing
