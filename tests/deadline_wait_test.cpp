// Waits that end at their deadline, on a virtual clock whose sleeps end late as real ones do.
#include "console/deadline_wait.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace kestrun {
namespace {

using namespace std::chrono_literals;

constexpr MonotonicTime kStart = 1000s;
constexpr auto kLookTime = 1us;

// The system a wait sees: each sleep ends `lateness` after the time asked for, or earlier when
// input comes or a signal cuts it short; each look takes kLookTime.
struct VirtualSystem {
  MonotonicTime now = kStart;
  std::chrono::nanoseconds lateness{0};
  MonotonicTime inputAt = kNoDeadline;
  MonotonicTime signalAt = kNoDeadline;  // cuts the sleep under way short, once
  bool failing = false;
  std::vector<MonotonicTime> sleeps;  // the times each sleep was asked to end by
  int looks = 0;

  MonotonicTime Now() { return now; }
  int Sleep(MonotonicTime until) {
    sleeps.push_back(until);
    if (failing) {
      errno = EBADF;
      return -1;
    }
    const MonotonicTime wake = until == kNoDeadline ? kNoDeadline : until + lateness;
    if (signalAt < wake && signalAt < inputAt) {
      now = signalAt;
      signalAt = kNoDeadline;
      return 0;
    }
    if (inputAt < wake) {
      now = inputAt;
      return 1;
    }
    now = wake;
    return 0;
  }
  int Look() {
    ++looks;
    now += kLookTime;
    return now >= inputAt ? 1 : 0;
  }
};

struct WaitCase {
  const char* name;
  MonotonicTime deadline;
  std::chrono::nanoseconds lateness;
  MonotonicTime inputAt;
  MonotonicTime signalAt;
  int result;
  MonotonicTime endsAt;                // the wait ends at or after this ...
  std::chrono::nanoseconds endsWithin;  // ... and no later than this after it
  std::vector<MonotonicTime> sleeps;
  bool looks;
};

TEST(DeadlineWaitTest, EndsAtItsDeadlineNeverBeforeAndAtTheFirstInput) {
  const MonotonicTime deadline = kStart + 50ms;
  const MonotonicTime wake = deadline - kWakeMargin;
  const WaitCase cases[] = {
      {"a sleep that ends on time: looks for the rest", deadline, 0ns, kNoDeadline, kNoDeadline, 0, deadline,
       kLookTime, {wake}, true},
      {"a sleep late by less than the margin", deadline, kWakeMargin - 10us, kNoDeadline, kNoDeadline, 0,
       deadline, kLookTime, {wake}, true},
      {"a sleep later than the margin: ends as it wakes", deadline, kWakeMargin + 2ms, kNoDeadline, kNoDeadline,
       0, deadline + 2ms, 0ns, {wake}, false},
      {"input while asleep", deadline, 100us, kStart + 20ms, kNoDeadline, 1, kStart + 20ms, 0ns, {wake}, false},
      {"input while looking", deadline, 100us, deadline - 50us, kNoDeadline, 1, deadline - 50us, kLookTime,
       {wake}, true},
      {"a signal: sleeps on until the same time", deadline, 100us, kNoDeadline, kStart + 10ms, 0, deadline,
       kLookTime, {wake, wake}, true},
      {"a deadline nearer than the margin: no sleep", kStart + kWakeMargin / 2, 100us, kNoDeadline, kNoDeadline, 0,
       kStart + kWakeMargin / 2, kLookTime, {}, true},
      {"a deadline passed", kStart - 1ns, 100us, kNoDeadline, kNoDeadline, 0, kStart, 0ns, {}, false},
      {"no deadline: sleeps until input", kNoDeadline, 100us, kStart + 3s, kStart + 1s, 1, kStart + 3s, 0ns,
       {kNoDeadline, kNoDeadline}, false},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualSystem system;
    system.lateness = c.lateness;
    system.inputAt = c.inputAt;
    system.signalAt = c.signalAt;
    EXPECT_EQ(WaitUntil(c.deadline, system), c.result);
    EXPECT_GE(system.now, c.endsAt);
    EXPECT_LE(system.now, c.endsAt + c.endsWithin);
    EXPECT_EQ(system.sleeps, c.sleeps);
    EXPECT_EQ(system.looks > 0, c.looks);
  }
}

TEST(DeadlineWaitTest, AFailedSleepEndsTheWaitWithItsError) {
  VirtualSystem system;
  system.failing = true;
  errno = 0;
  EXPECT_LT(WaitUntil(kStart + 50ms, system), 0);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(system.sleeps.size(), 1u);
}

TEST(DeadlineWaitTest, APollTimeoutEndsByItsTimeWithTheKernelsSlackAdded) {
  for (const auto left : {std::chrono::nanoseconds(50ms), std::chrono::nanoseconds(1s + 1ns), std::chrono::nanoseconds(999ns)}) {
    SCOPED_TRACE(std::to_string(left.count()) + " ns");
    const timespec timeout = PollTimeout(kStart + left, kStart);
    const std::chrono::nanoseconds asked = std::chrono::seconds(timeout.tv_sec) + std::chrono::nanoseconds(timeout.tv_nsec);
    EXPECT_LT(timeout.tv_nsec, 1'000'000'000);
    EXPECT_LE(asked + asked / 1000, left) << "even a whole 0.1% late it ends in time";
    EXPECT_GE(asked, left - left / 500) << "and not needlessly early";
  }
  const timespec passed = PollTimeout(kStart, kStart + 1ms);
  EXPECT_EQ(passed.tv_sec, 0);
  EXPECT_EQ(passed.tv_nsec, 0);
}

}  // namespace
}  // namespace kestrun
