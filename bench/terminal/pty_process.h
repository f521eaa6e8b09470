#pragma once
// A program started on a fresh 80x25 pseudo-terminal, as a terminal emulator would start it: what
// it writes is read as it arrives, with the time the last byte came, keys are typed into it, and
// its end gives its peak memory.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrun::bench {

using Clock = std::chrono::steady_clock;

class PtyProcess {
 public:
  // Starts `argv` (argv[0] a path, no search) with TERM=xterm-256color and LC_ALL=C.UTF-8 only.
  explicit PtyProcess(const std::vector<std::string>& argv);
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;
  ~PtyProcess();  // kills the child if it still runs

  bool Running() const { return child_ > 0; }
  // Taken just before the fork.
  Clock::time_point Started() const { return started_; }

  // Reads until `count` more bytes have arrived than had before the call; the time the read that
  // completed them returned, or nothing at the deadline. Busy: it never sleeps while it waits.
  std::optional<Clock::time_point> ReadBytes(std::size_t count, std::chrono::milliseconds limit);
  // Reads until the child has written nothing for `quiet` and sleeps in a read or poll, that is,
  // waits for a key. False at the deadline.
  bool ReadUntilWaiting(std::chrono::milliseconds quiet, std::chrono::milliseconds limit);
  // Reads until the child has closed the terminal (ended). False at the deadline.
  bool ReadUntilClosed(std::chrono::milliseconds limit);
  // Types `keys` in one write; the time just before it.
  Clock::time_point Type(std::string_view keys);

  // Everything read so far.
  const std::string& Output() const { return output_; }
  // The child's VmHWM (peak resident set) in KiB while it runs; -1 when unreadable.
  long PeakResidentKiB() const;
  // Kills the child and reaps it; its ru_maxrss in KiB.
  long Kill();

 private:
  bool ReadAvailable(int waitMs);
  bool WaitsForInput() const;

  pid_t child_ = -1;
  int master_ = -1;
  Clock::time_point started_;
  std::string output_;
};

}  // namespace kestrun::bench
