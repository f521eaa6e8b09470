// The program as a job of a job-control shell on a pseudo-terminal: suspended by SIGTSTP, Ctrl-Z
// or SIGSTOP, it hands the terminal back as it found it (where it can), and after `fg` it has raw
// mode and the whole screen back; continued in the background it touches nothing.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/job_shell.h"
#include "tests/program_session.h"
#include "tests/pty_session.h"
#include "tests/virtual_terminal.h"

namespace kestrun {
namespace {

using namespace std::chrono_literals;
using testing::AwaitReports;
using testing::ChildEnd;
using testing::IsRaw;
using testing::PtySession;

enum class Suspend { CtrlZ, Tstp, Stop };

struct SuspendCase {
  const char* name;
  Suspend how;
  int stopSignal;
  bool modesHandedBack;  // SIGSTOP cannot be caught, so the terminal stays raw while stopped
};

void PrintTo(const SuspendCase& c, std::ostream* out) { *out << c.name; }

class SuspendTest : public ::testing::TestWithParam<SuspendCase> {};

// Starts the program as a foreground job; returns its process id, or 0.
pid_t StartJob(PtySession& session, std::vector<int>& reports) {
  if (!AwaitReports(session, reports, 2) || reports[0] != testing::kJobStarted) return 0;
  if (!session.WaitFor(testing::kMenuCaptionText)) return 0;
  return reports[1];
}

// Where the cursor is once `bytes`, all of them the program's, have been written to a fresh
// 80x25 terminal, as "column,row" with "hidden" added when it is not shown.
std::string CursorAfter(const std::string& bytes) {
  testing::VirtualTerminal terminal(80, 25);
  terminal.Feed(bytes);
  return std::to_string(terminal.CursorColumn()) + "," + std::to_string(terminal.CursorRow()) +
         (terminal.CursorVisible() ? "" : " hidden");
}

// After `fg`: raw modes and every row drawn again, then the keys act as keys.
void ExpectBackInFull(PtySession& session, std::size_t from) {
  ASSERT_TRUE(session.WaitFor(testing::kMenuCaptionText, from)) << "the menu is drawn again";
  EXPECT_TRUE(session.WaitFor(testing::kTitleText, from));
  EXPECT_TRUE(session.WaitFor("Numerical List of All Assigned Areacodes", from));
  EXPECT_NE(session.Output().find("\x1b[2J", from), std::string::npos) << "a whole new screen";
  EXPECT_TRUE(IsRaw(session.Modes()));
  std::size_t keys = session.Output().size();
  session.Send("D\x1b[6~");  // the whole-database listing, then PgDn: decoded, not echoed
  EXPECT_TRUE(session.WaitFor("CITY NAME", keys));
  session.WaitFor("\x01never", session.Output().size(), 200ms);
  EXPECT_EQ(session.Output().find("^[", keys), std::string::npos);
  keys = session.Output().size();
  session.Send("\x1b");
  EXPECT_TRUE(session.WaitFor("Pick an Option", keys));
}

// Ctrl-C is a key (the quit question refuses it with a bell), and y at the question ends the job.
void ExpectCtrlCIsAKeyAndQuit(PtySession& session, std::vector<int>& reports) {
  std::size_t from = session.Output().size();
  session.Send("\x1b");
  ASSERT_TRUE(session.WaitFor("(Y/N)", from));
  from = session.Output().size();
  session.Send("\x03");
  ASSERT_TRUE(session.WaitFor("\a", from));
  // Keys typed during the refusal's beep are dropped with it, so y is typed until it is taken.
  const std::size_t before = reports.size();
  for (int attempt = 0; attempt < 10 && reports.size() < before + 2; ++attempt) {
    session.Send("y");
    AwaitReports(session, reports, before + 2, 500ms);
  }
  ASSERT_EQ(reports.size(), before + 2);
  EXPECT_EQ(reports[before], testing::kJobEnded);
  EXPECT_EQ(reports[before + 1], 0) << "ended by Quit, not by a signal";
}

TEST_P(SuspendTest, HandsTheTerminalBackAndComesBackWholeAfterFg) {
  const SuspendCase& c = GetParam();
  PtySession session([] { return testing::RunJobShell({testing::ProgramBinary(), testing::ShippedData()}); });
  std::vector<int> reports;
  const pid_t job = StartJob(session, reports);
  ASSERT_GT(job, 0);
  EXPECT_TRUE(IsRaw(session.Modes()));

  switch (c.how) {
    case Suspend::CtrlZ:
      session.Send("\x1a");
      break;
    case Suspend::Tstp:
      kill(job, SIGTSTP);
      break;
    case Suspend::Stop:
      kill(job, SIGSTOP);
      break;
  }
  ASSERT_TRUE(AwaitReports(session, reports, 5));
  EXPECT_EQ(reports[2], testing::kJobStopped);
  EXPECT_EQ(reports[3], c.stopSignal);
  EXPECT_EQ(reports[4], c.modesHandedBack ? 1 : 0) << "the modes while stopped equal those before the start";
  if (c.modesHandedBack) {
    const std::string& output = session.Output();
    EXPECT_NE(output.find("\x1b[0m", output.rfind("Pick an Option")), std::string::npos) << "colours reset";
    EXPECT_NE(output.rfind("\x1b[?25h\x1b[?7h"), std::string::npos) << "cursor shown, auto-wrap on";
    // Until the stop only the program has written: the shell's "Stopped" goes below its screen.
    EXPECT_EQ(CursorAfter(output), "1,25");
  }

  const std::size_t resumed = session.Output().size();
  session.Send("fg\n");
  ASSERT_TRUE(AwaitReports(session, reports, 6));
  EXPECT_EQ(reports[5], testing::kJobForeground);
  ExpectBackInFull(session, resumed);
  ExpectCtrlCIsAKeyAndQuit(session, reports);
}

INSTANTIATE_TEST_SUITE_P(EveryStop, SuspendTest,
                         ::testing::Values(SuspendCase{"CtrlZ", Suspend::CtrlZ, SIGTSTP, true},
                                           SuspendCase{"Sigtstp", Suspend::Tstp, SIGTSTP, true},
                                           SuspendCase{"Sigstop", Suspend::Stop, SIGSTOP, false}),
                         [](const auto& test) { return std::string(test.param.name); });

// The hand-back moves the cursor away from where the screen has it; the redraw after `fg` puts
// it back (the search box's input field, shown).
TEST(JobControlTest, AfterFgTheCursorIsBackWhereTheScreenHasIt) {
  PtySession session([] { return testing::RunJobShell({testing::ProgramBinary(), testing::ShippedData()}); });
  std::vector<int> reports;
  const pid_t job = StartJob(session, reports);
  ASSERT_GT(job, 0);
  session.Send("U");
  ASSERT_TRUE(session.WaitFor("AREA  ST"));
  std::size_t from = session.Output().size();
  session.Send("\x1bOP");  // F1: the search box
  ASSERT_TRUE(session.WaitFor("Input: AREACODE (NNN)", from));
  session.WaitFor("\x01never", session.Output().size(), 200ms);
  ASSERT_EQ(CursorAfter(session.Output()), "52,10") << "the input field's cursor";

  session.Send("\x1a");
  ASSERT_TRUE(AwaitReports(session, reports, 5));
  ASSERT_EQ(reports[2], testing::kJobStopped);
  EXPECT_EQ(CursorAfter(session.Output()), "1,25");

  from = session.Output().size();
  session.Send("fg\n");
  ASSERT_TRUE(AwaitReports(session, reports, 6));
  ASSERT_TRUE(session.WaitFor("fg\r\n", from));  // the terminal's echo, in the shell's modes
  from = session.Output().find("fg\r\n", from) + 4;
  ASSERT_TRUE(session.WaitFor("Input: AREACODE (NNN)", from)) << "drawn again whole";
  session.WaitFor("\x01never", session.Output().size(), 200ms);
  EXPECT_EQ(CursorAfter(session.Output().substr(from)), "52,10");

  kill(job, SIGTERM);
  ASSERT_TRUE(AwaitReports(session, reports, 8));
  EXPECT_EQ(reports[6], testing::kJobEnded);
}

TEST(JobControlTest, ContinuedInTheBackgroundItDrawsNothingUntilFg) {
  PtySession session([] { return testing::RunJobShell({testing::ProgramBinary(), testing::ShippedData()}); });
  std::vector<int> reports;
  const pid_t job = StartJob(session, reports);
  ASSERT_GT(job, 0);
  session.Send("\x1a");
  ASSERT_TRUE(AwaitReports(session, reports, 5));
  const termios shells = session.Modes();
  session.Send("bg\n");
  ASSERT_TRUE(AwaitReports(session, reports, 6));
  EXPECT_EQ(reports[5], testing::kJobBackground);
  ASSERT_TRUE(session.WaitFor("bg\r\n"));  // the terminal's own echo
  const std::size_t background = session.Output().size();
  session.Resize(90, 30);  // a resize would redraw, in the foreground
  usleep(400000);
  session.Resize(80, 25);
  usleep(400000);
  session.WaitFor("\x01never", session.Output().size(), 100ms);
  EXPECT_EQ(session.Output().substr(background), "") << "nothing drawn in the background";
  EXPECT_TRUE(testing::SameModes(session.Modes(), shells)) << "the shell's modes untouched";
  EXPECT_NE(testing::ProcessState(job), 'T') << "running, not stopped by touching the terminal";

  session.Send("fg\n");
  ASSERT_TRUE(AwaitReports(session, reports, 7));
  ExpectBackInFull(session, background);
  ExpectCtrlCIsAKeyAndQuit(session, reports);
}

}  // namespace
}  // namespace kestrun
