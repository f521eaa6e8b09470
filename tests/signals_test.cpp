// The built program and signals: every signal that would end it hands the terminal back first
// and then ends it by that signal; the handlers are in place before the terminal is first
// changed; a signal at a random moment of start-up never leaves the terminal raw.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/job_shell.h"
#include "tests/program_session.h"
#include "tests/pty_session.h"
#include "tests/virtual_terminal.h"

namespace kestrun {
namespace {

using namespace std::chrono_literals;
using testing::ChildEnd;
using testing::PtySession;

void ExpectSameModes(const termios& a, const termios& b) { EXPECT_TRUE(testing::SameModes(a, b)); }

struct EndingSignal {
  const char* name;
  int signal;
  bool endsWithStatus;  // SIGTERM, SIGHUP, SIGQUIT and SIGINT end with exit status 128 + the signal
};

void PrintTo(const EndingSignal& c, std::ostream* out) { *out << c.name; }

class EndingSignalTest : public ::testing::TestWithParam<EndingSignal> {};

TEST_P(EndingSignalTest, HandsTheTerminalBackThenEndsByTheSignal) {
  const EndingSignal& c = GetParam();
  PtySession session([] { return testing::ExecProgram(); });
  ASSERT_TRUE(session.WaitFor(testing::kMenuCaptionText));
  session.WaitFor("\x01never", session.Output().size(), 100ms);  // the first frame written whole
  const std::size_t menu = session.Output().size();
  ASSERT_EQ(kill(session.Child(), c.signal), 0);
  const ChildEnd end = session.Wait();
  if (c.endsWithStatus) {
    ASSERT_TRUE(end.exited);
    EXPECT_EQ(end.status, 128 + c.signal);
  } else {
    ASSERT_FALSE(end.exited) << "exit status " << end.status;
    EXPECT_EQ(end.signal, c.signal);
  }
  ExpectSameModes(session.Modes(), session.StartModes());
  const std::string handedBack = session.Output().substr(menu);
  EXPECT_EQ(handedBack.rfind("\x1b[0m", 0), 0u) << "colours reset first: " << handedBack.substr(1);
  EXPECT_TRUE(handedBack.ends_with("\x1b[?25h\x1b[?7h")) << "cursor shown and auto-wrap on: " << handedBack.substr(1);
  // Everything written was the program's: replayed, the screen is the menu's and the cursor waits
  // at the start of its last row, so the shell's next lines go below it.
  testing::VirtualTerminal terminal(80, 25);
  terminal.Feed(session.Output());
  EXPECT_EQ(terminal.CursorColumn(), 1);
  EXPECT_EQ(terminal.CursorRow(), 25);
  EXPECT_TRUE(terminal.CursorVisible());
}

constexpr EndingSignal kEndingSignals[] = {
    {"Sigpipe", SIGPIPE, false}, {"Sigusr1", SIGUSR1, false},     {"Sigusr2", SIGUSR2, false},
    {"Sigalrm", SIGALRM, false}, {"Sigvtalrm", SIGVTALRM, false}, {"Sigprof", SIGPROF, false},
    {"Sigxcpu", SIGXCPU, false}, {"Sigxfsz", SIGXFSZ, false},     {"Sigtrap", SIGTRAP, false},
    {"Sigsys", SIGSYS, false},
#ifdef SIGPWR
    {"Sigpwr", SIGPWR, false},
#endif
#ifdef SIGSTKFLT
    {"Sigstkflt", SIGSTKFLT, false},
#endif
    {"Sigterm", SIGTERM, true},  {"Sighup", SIGHUP, true},        {"Sigquit", SIGQUIT, true},
    {"Sigint", SIGINT, true},
};

INSTANTIATE_TEST_SUITE_P(EveryEndingSignal, EndingSignalTest, ::testing::ValuesIn(kEndingSignals),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(SignalsTest, AnIgnoredSignalStaysIgnored) {
  PtySession session([] {
    signal(SIGUSR1, SIG_IGN);
    return testing::ExecProgram();
  });
  ASSERT_TRUE(session.WaitFor(testing::kMenuCaptionText));
  kill(session.Child(), SIGUSR1);
  EXPECT_FALSE(session.WaitFor("\x1b[?7h", 0, 300ms)) << "the program went on";
  kill(session.Child(), SIGTERM);
  EXPECT_EQ(session.Wait().status, 128 + SIGTERM);
}

// The signals' bits of a mask line of /proc/PID/status ("SigCgt:\t0000000180014a07").
std::uint64_t StatusMask(const std::string& status, const char* field) {
  const std::size_t at = status.find(field);
  if (at == std::string::npos) return 0;
  return std::stoull(status.substr(at + std::string(field).size()), nullptr, 16);
}

TEST(SignalsTest, EveryHandlerIsInPlaceAtTheFirstChangeToTheTerminal) {
  // Started in the background, the program is stopped by SIGTTOU at its first tcsetattr, before
  // the change is made: that moment is looked at from outside.
  PtySession session(
      [] { return testing::RunJobShell({testing::ProgramBinary(), testing::ShippedData()}, true); });
  std::vector<int> reports;
  ASSERT_TRUE(testing::AwaitReports(session, reports, 5));
  ASSERT_EQ(reports[2], testing::kJobStopped);
  ASSERT_EQ(reports[3], SIGTTOU) << "stopped at a change to the terminal";
  EXPECT_EQ(reports[4], 1) << "nothing changed yet";
  const pid_t job = reports[1];
  const std::uint64_t caught = StatusMask(testing::ProcText(job, "status"), "SigCgt:");
  EXPECT_EQ(session.Output(), "") << "nothing written before";
  for (int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                     SIGXCPU, SIGXFSZ, SIGTRAP, SIGSYS, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTSTP, SIGCONT,
                     SIGWINCH}) {
    EXPECT_TRUE(caught & (std::uint64_t{1} << (signal - 1))) << "signal " << signal << " not caught";
  }
  session.Send("fg\n");
  ASSERT_TRUE(session.WaitFor(testing::kMenuCaptionText));
  kill(job, SIGTERM);
  ASSERT_TRUE(testing::AwaitReports(session, reports, 8));
  EXPECT_EQ(reports[6], testing::kJobEnded);
  EXPECT_EQ(reports[7], 128 + SIGTERM);
  ExpectSameModes(session.Modes(), session.StartModes());
}

// Signals sent at random moments of start-up, a few hundred times: whenever one arrives, the
// terminal ends as it was: its modes, and after any output the cursor shown and auto-wrap on. The moments spread over the time the program takes to draw its menu.
TEST(SignalsTest, ASignalAtARandomMomentOfStartUpNeverLeavesTheTerminalRaw) {
  constexpr int kTrials = 300;
  // A signal may come before the child has set its own dispositions: it must find the defaults
  // there too, not ones this process was started with (a background job ignores SIGINT and SIGQUIT).
  const auto previousInt = signal(SIGINT, SIG_DFL);
  const auto previousQuit = signal(SIGQUIT, SIG_DFL);
  const int signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGPIPE, SIGXCPU, SIGALRM};
  std::mt19937 random(20261224);
  // How long start-up takes here, to spread the moments over it.
  int startUpUs = 0;
  {
    const auto start = std::chrono::steady_clock::now();
    PtySession session([] { return testing::ExecProgram(); });
    ASSERT_TRUE(session.WaitFor(testing::kMenuCaptionText));
    startUpUs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
  }
  std::uniform_int_distribution<int> moment(0, startUpUs + startUpUs / 2);
  std::map<std::string, int> outcomes;
  int leftRaw = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    const int signal = signals[trial % std::size(signals)];
    PtySession session([] { return testing::ExecProgram(); });
    usleep(static_cast<useconds_t>(moment(random)));
    kill(session.Child(), signal);
    const ChildEnd end = session.Wait(10s);
    ASSERT_TRUE(end.exited || end.signal != 0)
        << "trial " << trial << " (signal " << signal << ") did not end: state "
        << testing::ProcessState(session.Child()) << ", in " << testing::ProcText(session.Child(), "wchan")
        << ", system call " << testing::ProcText(session.Child(), "syscall");
    const bool drewMenu = session.Output().find(testing::kMenuCaptionText) != std::string::npos;
    const bool changed = session.Output().find("\x1b[?7l") != std::string::npos;
    outcomes[std::string(end.exited ? "exit status 128+N" : "ended by the signal") +
             (drewMenu ? ", after the menu" : changed ? ", mid-start-up" : ", before any output")]++;
    const std::string& output = session.Output();
    if (!output.empty() && !output.ends_with("\x1b[?25h\x1b[?7h")) {
      ++leftRaw;
      ADD_FAILURE() << "trial " << trial << ": signal " << signal << " left the cursor or auto-wrap off";
    }
    if (!testing::SameModes(session.Modes(), session.StartModes())) {
      ++leftRaw;
      ADD_FAILURE() << "trial " << trial << ": signal " << signal << " left the modes changed";
    }
  }
  signal(SIGINT, previousInt);
  signal(SIGQUIT, previousQuit);
  EXPECT_EQ(leftRaw, 0);
  std::printf("%d trials over %d us of start-up:\n", kTrials, startUpUs);
  for (const auto& [outcome, count] : outcomes) std::printf("  %4d %s\n", count, outcome.c_str());
}

}  // namespace
}  // namespace kestrun
