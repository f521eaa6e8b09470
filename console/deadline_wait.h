#pragma once
// Waits that end at their deadline rather than after it. A sleep on this system ends late by the
// time the timer interrupt and an idle processor take to wake the process: on the virtual machine
// this was tuned on, about 100 us for half the sleeps, within 135 us for nine in ten and 300 us
// for 99 in 100 on a quiet machine, a millisecond and more now and then under load. So a wait
// sleeps only until kWakeMargin before its deadline and spends the rest looking without sleeping:
// it ends within a look's time (about a microsecond) of the deadline, and never before it.

#include <time.h>

#include <chrono>

namespace kestrun {

// A time on the monotonic clock (CLOCK_MONOTONIC) since its epoch.
using MonotonicTime = std::chrono::nanoseconds;
// No deadline: the wait lasts until something is ready.
constexpr MonotonicTime kNoDeadline = MonotonicTime::max();

// Safe in a signal handler, as everything here: a fatal signal's handler pauses too.
MonotonicTime MonotonicNow();

// Covers the usual wake-up lateness, yet keeps the part spent awake short: a wait that wakes on
// time spends about 200 us of it looking (a few hundred system calls), once per wait.
constexpr std::chrono::microseconds kWakeMargin{300};

// Waits until `deadline` or until `system` has something ready. `system` provides
//   MonotonicTime Now();
//   int Sleep(MonotonicTime until);  // sleeps until `until` at the latest (kNoDeadline: for good)
//   int Look();                      // the same check, without sleeping
// where Sleep and Look return > 0 when something is ready, 0 when nothing is (a sleep ended by a
// signal included) and < 0 on an error. Returns > 0 when something is ready, 0 once the deadline
// has passed, < 0 on an error (errno as the system left it).
template <class System>
int WaitUntil(MonotonicTime deadline, System& system) {
  const MonotonicTime wakeAt = deadline == kNoDeadline ? kNoDeadline : deadline - kWakeMargin;
  for (;;) {
    const MonotonicTime now = system.Now();
    if (now >= deadline) return 0;
    const int result = now < wakeAt ? system.Sleep(wakeAt) : system.Look();
    if (result != 0) return result;
  }
}

// Sleeps until `deadline` on the monotonic clock, signals or not.
void PauseUntil(MonotonicTime deadline);

// The timeout for poll or ppoll that, taken at `now`, ends by `until`. Those calls may let a
// timeout run 0.1% of its length over (the kernel's slack for them, whatever the process's timer
// slack), so that much is asked for less. Zero when `until` has passed.
timespec PollTimeout(MonotonicTime until, MonotonicTime now);

}  // namespace kestrun
