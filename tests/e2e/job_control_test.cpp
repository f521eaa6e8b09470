// The program under an interactive bash in tmux: Ctrl-Z, kill -TSTP and kill -STOP suspend it
// as a job; while stopped the terminal has the shell's modes from before the start; after `fg`
// raw mode and the whole screen are back, PgDn acts and Ctrl-C is a key.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/tmux_session.h"

namespace kestrun::e2e {
namespace {

enum class Stop { CtrlZ, Tstp, Stop };

struct StopCase {
  const char* name;
  Stop how;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class ShellJobTest : public E2eTest, public ::testing::WithParamInterface<StopCase> {};

// The pane's terminal as `stty -a` shows it from outside.
std::string PaneModes(TmuxSession& session) {
  std::string tty = session.Tmux("display -p -t 0 '#{pane_tty}'");
  if (!tty.empty() && tty.back() == '\n') tty.pop_back();
  return ShellOutput("stty -a -F " + ShellQuote(tty));
}

bool ModesRaw(const std::string& modes) {
  return modes.find("-icanon") != std::string::npos && modes.find("-isig") != std::string::npos &&
         modes.find("-echo ") != std::string::npos;
}

TEST_P(ShellJobTest, SuspendsAsAJobAndComesBackWholeAfterFg) {
  TmuxSession session("env PS1='ready> ' bash --norc --noprofile --noediting -i", InDirectory());
  ASSERT_TRUE(session.WaitFor("ready> "));
  const std::string shellModes = PaneModes(session);
  ASSERT_NE(shellModes.find(" icanon"), std::string::npos) << shellModes;
  const std::string data = WriteFile("codes.dat", "5121TXAustin\r\n4162ONToronto\r\n");
  session.SendText("sh -c 'echo $$ > pid; exec " + ProgramCommand({data}).substr(5) + "'");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitFor(kMenuCaption));
  ASSERT_TRUE(WaitUntil([&] { return !ReadFile("pid").empty(); }));
  const pid_t pid = std::stoi(ReadFile("pid"));
  EXPECT_TRUE(ModesRaw(PaneModes(session)));

  switch (GetParam().how) {
    case Stop::CtrlZ:
      session.SendKeys({"C-z"});
      break;
    case Stop::Tstp:
      kill(pid, SIGTSTP);
      break;
    case Stop::Stop:
      kill(pid, SIGSTOP);
      break;
  }
  ASSERT_TRUE(session.WaitFor("Stopped")) << session.Tmux("capture-pane -p -t 0");
  EXPECT_EQ(PaneModes(session), shellModes) << "the shell's modes while the job is stopped";
  // SIGSTOP cannot be caught: the cursor stays hidden until the program is back.
  if (GetParam().how != Stop::Stop) {
    EXPECT_TRUE(session.CursorVisible());
    // Handed back at the start of the screen's last row: the shell's lines went below the menu,
    // which scrolled up whole, and its prompt waits on the last row.
    ASSERT_TRUE(session.WaitFor("ready> ", 5s, 25)) << session.Tmux("capture-pane -p -t 0");
    EXPECT_EQ(session.CursorRow(), 25);
    int captionRow = 0;
    for (int row = 1; row <= 25 && captionRow == 0; ++row)
      if (session.Text(row, 27, 50) == kMenuCaption) captionRow = row;
    EXPECT_GT(captionRow, 0) << "the menu's caption written over";
    EXPECT_LT(captionRow, 12) << "the menu did not scroll up";
  }

  session.SendText("fg");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(WaitUntil([&] { return session.Row(25).find("Stopped") == std::string::npos &&
                                     session.Text(1, 22, 54) == kTitle; }));
  session.WaitForQuiet();
  EXPECT_EQ(session.Text(1, 22, 54), kTitle);
  EXPECT_EQ(session.Text(12, 27, 50), kMenuCaption) << "the whole screen is drawn again";
  EXPECT_EQ(session.Text(3, 1, 40), "Numerical List of All Assigned Areacodes");
  EXPECT_TRUE(ModesRaw(PaneModes(session)));
  EXPECT_FALSE(session.CursorVisible());

  session.SendText("D");
  ASSERT_TRUE(session.WaitFor("CITY NAME"));
  session.SendKeys({"PgDn"});
  session.WaitForQuiet();
  for (const std::string& row : session.Rows()) EXPECT_EQ(row.find("^["), std::string::npos) << row;
  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitFor(kMenuCaption));
  session.SendKeys({"C-c"});  // a key: the menu ignores it, nothing ends
  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitFor(kQuitQuestion, 5s, 3));
  session.SendText("y");
  ASSERT_TRUE(WaitUntil([&] { return ProcessEnded(pid); }));
  session.SendText("echo status=$?");
  session.SendKeys({"Enter"});
  EXPECT_TRUE(session.WaitFor("status=0"));
}

INSTANTIATE_TEST_SUITE_P(EveryStop, ShellJobTest,
                         ::testing::Values(StopCase{"CtrlZ", Stop::CtrlZ}, StopCase{"Sigtstp", Stop::Tstp},
                                           StopCase{"Sigstop", Stop::Stop}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace kestrun::e2e
