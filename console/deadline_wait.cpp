#include "console/deadline_wait.h"

namespace kestrun {

namespace {

constexpr long long kNanosecondsPerSecond = 1'000'000'000;

timespec ToTimespec(MonotonicTime time) {
  const long long nanoseconds = time.count();
  return timespec{static_cast<time_t>(nanoseconds / kNanosecondsPerSecond),
                  static_cast<long>(nanoseconds % kNanosecondsPerSecond)};
}

}  // namespace

MonotonicTime MonotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return MonotonicTime{static_cast<long long>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec};
}

void PauseUntil(MonotonicTime deadline) {
  struct Clock {
    MonotonicTime Now() { return MonotonicNow(); }
    int Sleep(MonotonicTime until) {
      const timespec wake = ToTimespec(until);
      // An absolute time: a signal that cuts the sleep short changes nothing about when it ends.
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr);
      return 0;
    }
    int Look() { return 0; }  // nothing ends a pause early
  } clock;
  WaitUntil(deadline, clock);
}

timespec PollTimeout(MonotonicTime until, MonotonicTime now) {
  if (until <= now) return timespec{0, 0};
  const MonotonicTime left = until - now;
  return ToTimespec(left - left / 1000);
}

}  // namespace kestrun
