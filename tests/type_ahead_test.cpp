// Keys typed ahead of the built program on a pseudo-terminal: a burst at the quit question costs
// one beep, a flood anywhere leaves at most a short queue, and a hang-up ends the program before
// any key still queued.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/program_session.h"
#include "tests/pty_session.h"

namespace kestrun {
namespace {

using namespace std::chrono_literals;
using testing::ChildEnd;
using testing::PtySession;
using Clock = std::chrono::steady_clock;

int Count(std::string_view text, char ch) {
  int count = 0;
  for (char c : text) count += c == ch;
  return count;
}

// Escape at the menu: the quit question.
bool ToTheQuitQuestion(PtySession& session) {
  if (!session.WaitFor(testing::kMenuCaptionText)) return false;
  const std::size_t from = session.Output().size();
  session.Send("\x1b");
  return session.WaitFor("(Y/N)", from);
}

TEST(TypeAheadTest, ABurstOfRefusedKeysAtTheQuitQuestionBeepsOnceAndNActsAtOnce) {
  PtySession session([] { return testing::ExecProgram(); });
  ASSERT_TRUE(ToTheQuitQuestion(session));
  const std::size_t question = session.Output().size();
  session.Send(std::string(1000, 'x'));
  ASSERT_TRUE(session.WaitFor("\a", question));
  usleep(300000);  // the beep's 57 ms are over: what comes now is a new key
  const auto sent = Clock::now();
  const std::size_t answer = session.Output().size();
  session.Send("n");
  ASSERT_TRUE(session.WaitFor("No", answer, 3s)) << "n was not taken";
  EXPECT_LT(Clock::now() - sent, 1500ms);
  EXPECT_EQ(Count(session.Output().substr(question), '\a'), 1) << "one beep for the burst";
}

TEST(TypeAheadTest, AFloodOfKeysAtTheMenuLeavesUnderASecondOfWork) {
  PtySession session([] { return testing::ExecProgram(); });
  ASSERT_TRUE(session.WaitFor(testing::kMenuCaptionText));
  std::string flood;
  while (flood.size() < 100 * 1024) flood += "\x1b[B\x1b[A";  // Down and Up, each a redraw of the bar
  // Taken from the terminal as fast as it comes, the flood is written in a moment; the program
  // then has at most its short queue left to work through, and Escape (which may still find the
  // queue full and be dropped) brings the quit question. Worked through key by key, the flood
  // would take minutes.
  const auto sent = Clock::now();
  session.Send(flood);
  const std::size_t from = session.Output().size();
  bool asked = false;
  while (!asked && Clock::now() - sent < 5s) {
    session.Send("\x1b");
    asked = session.WaitFor("(Y/N)", from, 200ms);
  }
  ASSERT_TRUE(asked);
  EXPECT_LT(Clock::now() - sent, 2500ms);
  kill(session.Child(), SIGTERM);
  EXPECT_EQ(session.Wait().status, 128 + SIGTERM);
}

struct HangUpCase {
  const char* name;
  bool hangUpSignalIgnored;
};

void PrintTo(const HangUpCase& c, std::ostream* out) { *out << c.name; }

class HangUpWithKeysQueuedTest : public ::testing::TestWithParam<HangUpCase> {};

TEST_P(HangUpWithKeysQueuedTest, EndsBeforeAnyQueuedKey) {
  const bool ignored = GetParam().hangUpSignalIgnored;
  PtySession session([ignored] {
    if (ignored) signal(SIGHUP, SIG_IGN);
    return testing::ExecProgram();
  });
  ASSERT_TRUE(session.WaitFor(testing::kMenuCaptionText));
  const std::size_t menu = session.Output().size();
  // Each Q n is the quit question answered No, shown for half a second: 20 s of work in all.
  std::string keys;
  for (int i = 0; i < 40; ++i) keys += "Qn";
  session.Send(keys);
  ASSERT_TRUE(session.WaitFor("(Y/N)", menu));
  // The first answer shows: the rest are queued behind it.
  ASSERT_TRUE(session.WaitFor("No", session.Output().find("(Y/N)", menu)));
  const auto hungUp = Clock::now();
  session.CloseMaster();
  const ChildEnd end = session.Wait(10s);
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.status, 129);
  EXPECT_LT(Clock::now() - hungUp, 1500ms);
}

INSTANTIATE_TEST_SUITE_P(TerminalGone, HangUpWithKeysQueuedTest,
                         ::testing::Values(HangUpCase{"WithHangUpSignal", false},
                                           HangUpCase{"HangUpSignalIgnored", true}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace kestrun
