// Every way the program can end hands the terminal back as it found it: modes, cursor, colours.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/tmux_session.h"

namespace kestrun::e2e {
namespace {

enum class DataFile { Usable, Missing, UnreadableOnRead };
enum class Action { None, Quit, Signal };
enum class Box { None, FatalError, MissingFile };

struct WayOut {
  const char* name;
  DataFile data;
  const char* fault;  // KESTRUN_TEST_FAULT, or nullptr
  Action action;
  int signal;
  int status;
  Box box;
  int markerColumn, markerRow;  // where the program leaves the cursor
};

// Without these the test framework prints a parameter as its raw bytes, padding included.
void PrintTo(const WayOut& wayOut, std::ostream* out) { *out << wayOut.name; }

class WaysOutTest : public E2eTest, public ::testing::WithParamInterface<WayOut> {
 protected:
  std::string DataArgument(DataFile data) {
    switch (data) {
      case DataFile::Usable:
        return WriteFile("codes.dat", "5121TXAustin\r\n4162ONToronto\r\n");
      case DataFile::Missing:
        return "absent.dat";  // relative to the test's directory, where nothing is
      case DataFile::UnreadableOnRead:
        return "/proc/self/mem";  // opens, but reading its first page fails
    }
    return {};
  }
};

void ExpectFatalErrorBox(TmuxSession& session) {
  EXPECT_EQ(session.Text(10, 23, 58), "\u2554" + Repeated("\u2550", 34) + "\u2557");
  EXPECT_EQ(session.Text(11, 23, 58), "\u2551      UNRECOVERABLE  ERROR!       \u2551");
  EXPECT_EQ(session.Text(12, 23, 58), "\u2551" + std::string(34, ' ') + "\u2551");  // no words for these codes
  EXPECT_EQ(session.Text(13, 23, 58), "\u2551        PROGRAM ABORTING          \u2551");
  EXPECT_EQ(session.Text(14, 23, 58), "\u255a" + Repeated("\u2550", 34) + "\u255d");
  const auto cells = session.Cells();
  EXPECT_EQ(cells[11][39].back, kRed);
  EXPECT_EQ(cells[10][29].back, kRed);
}

void ExpectMissingFileBox(TmuxSession& session) {
  EXPECT_EQ(session.Text(11, 27, 52), "UNABLE TO LOCATE DATA FILE");
  EXPECT_EQ(session.Text(12, 27, 38), "\"absent.dat\"");
  EXPECT_EQ(session.Text(13, 26, 48), "FIX YOUR PATH STATEMENT");
  EXPECT_EQ(session.Text(9, 22, 22), "\u2552");
  EXPECT_EQ(session.Text(15, 57, 57), "\u255b");
  const auto cells = session.Cells();
  EXPECT_EQ(cells[10][29].back, kRed);
  EXPECT_EQ(cells[10][29].fore, kWhite);
  EXPECT_EQ(cells[10][57].back, kBlue);  // the window's 37th column keeps the cleared screen's blue
}

TEST_P(WaysOutTest, RestoresModesCursorAndColours) {
  const WayOut& way = GetParam();
  std::vector<std::string> environment;
  if (way.fault != nullptr) environment.push_back(std::string("KESTRUN_TEST_FAULT=") + way.fault);
  // A fault comes from the test build of the program; the installed one has no way to ask for it.
  const std::string program = way.fault != nullptr ? FaultProgramPath() : ProgramPath();
  TmuxSession session(RecordedCommand(ProgramCommand({DataArgument(way.data)}, environment, program)), InDirectory());

  switch (way.action) {
    case Action::None:
      break;
    case Action::Quit:
      ASSERT_TRUE(session.WaitFor(kMenuCaption));
      session.SendKeys({"Escape"});
      ASSERT_TRUE(session.WaitFor(kQuitQuestion, 5s, 3));
      session.SendText("y");
      break;
    case Action::Signal: {
      ASSERT_TRUE(session.WaitFor(kMenuCaption));
      const std::string pid = ReadFile("pid");
      ASSERT_FALSE(pid.empty());
      ASSERT_EQ(kill(std::stoi(pid), way.signal), 0);
      break;
    }
  }
  if (way.box == Box::FatalError) {
    EXPECT_TRUE(session.WaitFor("UNRECOVERABLE  ERROR!", 5s, 11));
  }
  ASSERT_TRUE(session.WaitFor(kDoneMarker)) << session.Tmux("capture-pane -p -t 0");

  EXPECT_EQ(ReadFile("status"), std::to_string(way.status) + "\n");
  const std::string before = ReadFile("stty.before");
  EXPECT_NE(before.find("icanon"), std::string::npos) << before;
  EXPECT_EQ(ReadFile("stty.after"), before);
  EXPECT_TRUE(session.CursorVisible());

  // The marker was printed after the program ended, so it shows the attributes it left behind.
  const auto cells = session.Cells();
  int markerRow = 0, markerColumn = 0;
  for (int row = 1; row <= 25 && markerRow == 0; ++row) {
    const std::string line = session.Row(row);
    const std::size_t at = line.find(kDoneMarker);
    if (at == std::string::npos) continue;
    markerRow = row;
    markerColumn = static_cast<int>(Utf8Characters(line.substr(0, at)).size()) + 1;
  }
  ASSERT_GT(markerRow, 0);
  for (int i = 0; i < 17; ++i) {
    const StyledCell& cell = cells[markerRow - 1][markerColumn - 1 + i];
    EXPECT_EQ(cell.fore, kDefaultColour) << i;
    EXPECT_EQ(cell.back, kDefaultColour) << i;
  }
  EXPECT_EQ(markerColumn, way.markerColumn);
  EXPECT_EQ(markerRow, way.markerRow);

  switch (way.box) {
    case Box::None:
      break;
    case Box::FatalError:
      ExpectFatalErrorBox(session);
      break;
    case Box::MissingFile:
      ExpectMissingFileBox(session);
      break;
  }
  if (way.action == Action::Signal) {
    // The menu stays as it was. A shell that reports the signal (bash names one that ended its
    // command, SIGUSR1 here) writes below it and scrolls it up, never over it.
    int captionRow = 0;
    for (int row = 1; row <= 12 && captionRow == 0; ++row)
      if (session.Text(row, 27, 50) == kMenuCaption) captionRow = row;
    ASSERT_GT(captionRow, 0) << session.Tmux("capture-pane -p -t 0");
    if (captionRow == 12) {
      EXPECT_EQ(session.Text(1, 22, 54), kTitle);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayOut, WaysOutTest,
    ::testing::Values(
        WayOut{"Quit", DataFile::Usable, nullptr, Action::Quit, 0, 0, Box::None, 1, 25},
        WayOut{"MissingFile", DataFile::Missing, nullptr, Action::None, 0, 2, Box::MissingFile, 1, 24},
        WayOut{"ReadFailure", DataFile::UnreadableOnRead, nullptr, Action::None, 0, 100, Box::FatalError, 1, 24},
        WayOut{"Exception", DataFile::Usable, "throw", Action::None, 0, 201, Box::FatalError, 1, 24},
        WayOut{"OutOfMemory", DataFile::Usable, "oom", Action::None, 0, 203, Box::FatalError, 1, 24},
        WayOut{"SegmentationFault", DataFile::Usable, "segv", Action::None, 0, 204, Box::FatalError, 1, 24},
        WayOut{"DivisionByZero", DataFile::Usable, "fpe", Action::None, 0, 200, Box::FatalError, 1, 24},
        WayOut{"Abort", DataFile::Usable, "abort", Action::None, 0, 206, Box::FatalError, 1, 24},
        WayOut{"StackOverflow", DataFile::Usable, "stack", Action::None, 0, 202, Box::FatalError, 1, 24},
        // A signal hands back at the start of the screen's last row, below the menu left standing.
        WayOut{"Sigterm", DataFile::Usable, nullptr, Action::Signal, SIGTERM, 143, Box::None, 1, 25},
        WayOut{"Sighup", DataFile::Usable, nullptr, Action::Signal, SIGHUP, 129, Box::None, 1, 25},
        WayOut{"Sigquit", DataFile::Usable, nullptr, Action::Signal, SIGQUIT, 131, Box::None, 1, 25},
        WayOut{"Sigusr1", DataFile::Usable, nullptr, Action::Signal, SIGUSR1, 128 + SIGUSR1, Box::None, 1, 25}),
    [](const auto& test) { return std::string(test.param.name); });

struct HangUp {
  const char* name;
  bool hangUpSignalIgnored;  // then only the terminal going away can end the program
};

void PrintTo(const HangUp& hangUp, std::ostream* out) { *out << hangUp.name; }

class HangUpTest : public E2eTest, public ::testing::WithParamInterface<HangUp> {};

TEST_P(HangUpTest, TheProgramEndsPromptlyWithoutSpinning) {
  const std::string command = ProgramCommand({WriteFile("codes.dat", "5121TXAustin\r\n")});
  TmuxSession session(GetParam().hangUpSignalIgnored ? "trap '' HUP; " + command : command);
  ASSERT_TRUE(session.WaitFor(kMenuCaption));
  const pid_t pid = session.PanePid();  // the shell has become the program
  const long ticksBefore = CpuTicks(pid);
  ASSERT_GE(ticksBefore, 0);

  session.Tmux("kill-pane -t 0");
  long ticksLastSeen = ticksBefore;
  const bool ended = WaitUntil(
      [&] {
        const long ticks = CpuTicks(pid);
        if (ticks >= 0) ticksLastSeen = ticks;
        return ProcessEnded(pid);
      },
      2s);
  EXPECT_TRUE(ended) << "process " << pid << " still running";
  // A program that spins on the dead terminal burns a clock tick every 10 ms.
  EXPECT_LT(ticksLastSeen - ticksBefore, 30) << "from " << ticksBefore << " to " << ticksLastSeen;
  if (!ended) kill(pid, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(TerminalGone, HangUpTest,
                         ::testing::Values(HangUp{"WithHangUpSignal", false}, HangUp{"HangUpSignalIgnored", true}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace kestrun::e2e
