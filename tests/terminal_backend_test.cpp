// The terminal backend on a real pseudo-terminal: raw mode and its exact undoing, keys, hang-up,
// termination signals, resizing, bells, the locale's glyphs and when frames are written.
#include "console/terminal_backend.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_codes.h"
#include "console/program_exit.h"
#include "tests/pty_session.h"
#include "tests/virtual_terminal.h"

namespace kestrun {
namespace {

using testing::AwaitReports;
using testing::ChildEnd;
using testing::PtySession;
using namespace std::chrono_literals;

void Put(Screen& screen, std::string_view text, int column, int row) {
  for (char ch : text) screen.At(column++, row).code = static_cast<std::uint8_t>(ch);
}

Screen ScreenWith(std::string_view text, int column = 1, int row = 1) {
  Screen screen;
  Put(screen, text, column, row);
  screen.cursorColumn = 3;
  screen.cursorRow = 7;
  return screen;
}

// In the child: reports every key code until 'x', then closes with `finalScreen`.
int ReportKeysUntilX(TerminalBackend& terminal, const Screen& finalScreen) {
  for (;;) {
    const int code = terminal.ReadKeyCode();
    PtySession::Report(code);
    if (code == 'x') break;
  }
  terminal.Close(finalScreen);
  return 0;
}

// A session's program that shows READY, then reports each key until an x.
int ShowReadyAndReportKeysUntilX() {
  TerminalBackend terminal;
  if (!terminal.Open()) return 10;
  terminal.Present(ScreenWith("READY"));
  return ReportKeysUntilX(terminal, Screen{});
}

void ExpectSameModes(const termios& a, const termios& b) {
  EXPECT_EQ(a.c_iflag, b.c_iflag);
  EXPECT_EQ(a.c_oflag, b.c_oflag);
  EXPECT_EQ(a.c_cflag, b.c_cflag);
  EXPECT_EQ(a.c_lflag, b.c_lflag);
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(a.c_cc), NCCS),
            std::string_view(reinterpret_cast<const char*>(b.c_cc), NCCS));
  EXPECT_EQ(cfgetispeed(&a), cfgetispeed(&b));
  EXPECT_EQ(cfgetospeed(&a), cfgetospeed(&b));
}

// A count the kernel keeps of this process's input and output (/proc/self/io), by its key; -1
// when it keeps none, or when the sanitizers' own calls are counted with the program's.
long ProcessIoCount(std::string_view wanted) {
#if defined(KESTRUN_SANITIZED)
  static_cast<void>(wanted);
  return -1;
#else
  std::ifstream io("/proc/self/io");
  std::string key;
  long value = 0;
  while (io >> key >> value)
    if (key == wanted) return value;
  return -1;
#endif
}

// The write calls this process has made so far.
int WriteCalls() { return static_cast<int>(ProcessIoCount("syscw:")); }

constexpr std::string_view kHandBackAtBottom = "\x1b[0m\x1b[25;1H\x1b[?25h\x1b[?7h";

int Count(std::string_view text, std::string_view part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(TerminalBackendTest, RawWhileOpenAndTheOriginalModesComeBackExactly) {
  PtySession session([] {
    TerminalBackend terminal;
    if (!terminal.Open()) return 10;
    terminal.Present(ScreenWith("READY"));
    const Screen last = ScreenWith("DONE!");
    ReportKeysUntilX(terminal, last);
    terminal.Close(last);  // a second Close does nothing
    return 0;
  });
  const termios before = session.StartModes();
  ASSERT_TRUE(session.WaitFor("READY"));
  const termios raw = session.Modes();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  // Ctrl-C, Ctrl-S and Enter arrive as their codes: no signal, no flow control, no CR to LF.
  session.Send("\x03\x13\rx");
  const ChildEnd end = session.Wait();
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(session.Reports(), (std::vector<int>{3, 19, 13, 'x'}));
  ExpectSameModes(session.Modes(), before);
  const std::string& output = session.Output();
  EXPECT_EQ(Count(output, "\x1b[?7l"), 1);
  EXPECT_EQ(Count(output, "\x1b[?7h"), 1) << "the terminal is handed back once";
  const std::string_view handBack = "\x1b[0m\x1b[7;3H\x1b[?25h\x1b[?7h";
  ASSERT_GE(output.size(), handBack.size());
  EXPECT_EQ(output.substr(output.size() - handBack.size()), handBack)
      << "default colours and the cursor shown at the screen's cursor, last";
  EXPECT_LT(output.find("DONE!"), output.size() - handBack.size()) << "after the final screen";
}

TEST(TerminalBackendTest, BreakCheckingOnMakesCtrlCASignalAgain) {
  PtySession session([] {
    TerminalBackend terminal;
    if (!terminal.Open()) return 10;
    terminal.SetBreakChecking(true);
    terminal.Present(ScreenWith("ARMED"));
    terminal.ReadKeyCode();
    return 0;
  });
  ASSERT_TRUE(session.WaitFor("ARMED"));
  EXPECT_NE(session.Modes().c_lflag & ISIG, 0u);
  EXPECT_EQ(session.Modes().c_lflag & ICANON, 0u);
  session.Send("\x03");
  const ChildEnd end = session.Wait();
  EXPECT_FALSE(end.exited);
  EXPECT_EQ(end.signal, SIGINT);
}

TEST(TerminalBackendTest, HangUpEndsTheKeyWaitWithStatus129) {
  PtySession session([] {
    signal(SIGHUP, SIG_IGN);  // so that the key wait, not the signal, sees the hang-up
    TerminalBackend terminal;
    if (!terminal.Open()) return 10;
    terminal.Present(ScreenWith("READY"));
    try {
      terminal.ReadKeyCode();
    } catch (const ProgramExit& exit) {
      PtySession::Report(exit.status);
      return 0;
    }
    return 11;
  });
  ASSERT_TRUE(session.WaitFor("READY"));
  session.CloseMaster();
  const ChildEnd end = session.Wait(2s);
  ASSERT_TRUE(end.exited) << "the child is still waiting";
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(session.Reports(), std::vector<int>{129});
}

TEST(TerminalBackendTest, TerminationSignalsRestoreTheTerminalAndExitWith128PlusTheSignal) {
  for (int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) {
    SCOPED_TRACE(signal);
    PtySession session([] {
      TerminalBackend terminal;
      if (!terminal.Open()) return 10;
      InstallTerminationHandlers(terminal);
      Screen screen = ScreenWith("READY", 76, 25);  // the frame's last cells
      screen.cursorVisible = false;
      terminal.Present(screen);
      terminal.ReadKeyCode();
      return 0;
    });
    const termios before = session.StartModes();
    ASSERT_TRUE(session.WaitFor("READY"));
    const std::size_t ready = session.Output().size();
    kill(session.Child(), signal);
    const ChildEnd end = session.Wait();
    ASSERT_TRUE(end.exited);
    EXPECT_EQ(end.status, 128 + signal);
    ExpectSameModes(session.Modes(), before);
    // The cursor at the start of the last row, not at the screen's cursor (7;3): the shell's
    // prompt goes below the screen.
    EXPECT_EQ(session.Output().substr(ready), kHandBackAtBottom);
  }
}

struct BottomRowCase {
  const char* name;
  int startRows;
  int resizedRows;  // 0: not resized
  int bottomRow;
};

void PrintTo(const BottomRowCase& c, std::ostream* out) { *out << c.name; }

class HandBackRowTest : public ::testing::TestWithParam<BottomRowCase> {};

// A stop or an ending signal leaves the cursor at column 1 of the last row of the screen as the
// terminal shows it, also after the terminal was resized.
TEST_P(HandBackRowTest, AnEndingSignalLeavesTheCursorAtTheStartOfTheScreensLastRow) {
  const BottomRowCase& c = GetParam();
  PtySession session(
      [] {
        TerminalBackend terminal;
        if (!terminal.Open()) return 10;
        Screen screen = ScreenWith("READY");
        Put(screen, "ROW24", 76, 24);
        terminal.Present(screen);
        return ReportKeysUntilX(terminal, screen);
      },
      80, c.startRows);
  ASSERT_TRUE(session.WaitFor("ROW24"));
  if (c.resizedRows != 0) {
    const std::size_t from = session.Output().size();
    session.Resize(80, c.resizedRows);
    ASSERT_TRUE(session.WaitFor("ROW24", from)) << "drawn again for the new size";
  }
  session.WaitFor("\x01never", session.Output().size(), 100ms);  // the frame written whole
  const std::size_t ready = session.Output().size();
  kill(session.Child(), SIGUSR1);
  const ChildEnd end = session.Wait();
  EXPECT_EQ(end.signal, SIGUSR1);
  EXPECT_EQ(session.Output().substr(ready), "\x1b[0m\x1b[" + std::to_string(c.bottomRow) + ";1H\x1b[?25h\x1b[?7h");
}

INSTANTIATE_TEST_SUITE_P(TerminalSizes, HandBackRowTest,
                         ::testing::Values(BottomRowCase{"Rows25", 25, 0, 25}, BottomRowCase{"Rows24", 24, 0, 24},
                                           BottomRowCase{"Rows40", 40, 0, 25},
                                           BottomRowCase{"ResizedTo24", 25, 24, 24},
                                           BottomRowCase{"ResizedTo25", 24, 25, 25}),
                         [](const auto& test) { return std::string(test.param.name); });

TerminalBackend* g_fatalTerminal = nullptr;

// What a fatal signal's handler does: draw on the screen, present it, wait, hand the terminal back.
void DrawFromTheHandler(int) {
  g_fatalTerminal->Present(ScreenWith("FATAL"));
  g_fatalTerminal->Pause(20);
  g_fatalTerminal->RestoreFromSignal(TerminalBackend::HandBackCursor::AtScreenCursor);
  _exit(200);
}

TEST(TerminalBackendTest, ASignalHandlerCanPresentPauseAndRestore) {
  PtySession session([] {
    TerminalBackend terminal;
    if (!terminal.Open()) return 10;
    g_fatalTerminal = &terminal;
    signal(SIGUSR1, DrawFromTheHandler);
    terminal.Present(ScreenWith("READY"));
    PtySession::Report(1);
    terminal.ReadKeyCode();
    return 0;
  });
  const termios before = session.StartModes();
  // The signal must come once the program waits: one that comes while a frame is being built or
  // written, even after its last byte is out, finds it under way and rightly draws the whole
  // screen again.
  std::vector<int> reports;
  ASSERT_TRUE(AwaitReports(session, reports, 1)) << "the first frame presented";
  ASSERT_TRUE(session.WaitFor("\x1b[?25h"));  // the end of the first frame
  const std::size_t ready = session.Output().size();
  kill(session.Child(), SIGUSR1);
  const ChildEnd end = session.Wait();
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.status, 200);
  EXPECT_EQ(session.Output().substr(ready),
            "\x1b[?25l\x1b[1;1HFATAL\x1b[7;3H\x1b[?25h"  // only the changed cells
            "\x1b[0m\x1b[7;3H\x1b[?25h\x1b[?7h");
  ExpectSameModes(session.Modes(), before);
}

TEST(TerminalBackendTest, OnlyTheLastScreenBeforeAWaitIsDrawnInOneWriteAndAtCloseWithTheHandBack) {
  PtySession session([] {
    TerminalBackend terminal;
    if (!terminal.Open()) return 10;
    const int start = WriteCalls();
    terminal.Present(ScreenWith("FIRST"));
    terminal.Bell();
    terminal.Present(ScreenWith("SECOND", 1, 2));
    terminal.Present(ScreenWith("THIRD", 1, 3));
    const int presented = WriteCalls();
    terminal.ReadKeyCode();
    const int waited = WriteCalls();
    terminal.Present(ScreenWith("FOURTH", 1, 4));
    terminal.Close(ScreenWith("LAST", 1, 5));
    const int closed = WriteCalls();
    PtySession::Report(start < 0 ? -1 : presented - start);
    PtySession::Report(waited - presented);
    PtySession::Report(closed - waited);
    return 0;
  });
  ASSERT_TRUE(session.WaitFor("THIRD")) << "written once the program waits";
  session.Send("k");
  ASSERT_TRUE(session.Wait().exited);
  const std::vector<int> reports = session.Reports();
  ASSERT_EQ(reports.size(), 3u);
  if (reports[0] >= 0) {
    EXPECT_EQ(reports, (std::vector<int>{0, 1, 1}))
        << "no write while presenting; one at the wait; one for the last frame and the hand-back";
  }
  const std::string& output = session.Output();
  for (const char* skipped : {"FIRST", "SECOND", "FOURTH"})
    EXPECT_EQ(output.find(skipped), std::string::npos) << skipped << ": presented, then another before any wait";
  const std::size_t bell = output.find('\a'), third = output.find("THIRD");
  ASSERT_NE(third, std::string::npos);
  EXPECT_LT(third, bell) << "the bell goes out with the frame drawn after it rang";
  EXPECT_LT(bell, output.find("LAST"));
  EXPECT_TRUE(output.ends_with("\x1b[?7h")) << "the hand-back last";
}

// Every cell differs from the screen before, in glyph and colours.
Screen ChangedEverywhere(int number) {
  Screen screen;
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column)
      screen.At(column, row) = Cell{static_cast<std::uint8_t>('A' + (number + column + row) % 26),
                                    static_cast<std::uint8_t>((number * 7 + column + row * 3) % 128)};
  return screen;
}

// The bytes this process has written so far.
long WrittenBytes() { return ProcessIoCount("wchar:"); }

TEST(TerminalBackendTest, ScreensPresentedBetweenWaitsCostTheTerminalOneFrame) {
  constexpr int kScreens = 16;  // each changes every cell: tens of kilobytes drawn
  PtySession session([] {
    TerminalBackend terminal;
    if (!terminal.Open()) return 10;
    const long start = WrittenBytes();
    terminal.Present(ChangedEverywhere(0));
    terminal.Pause(1);
    const long first = WrittenBytes();
    for (int number = 1; number < kScreens; ++number) terminal.Present(ChangedEverywhere(number));
    const long presented = WrittenBytes();
    terminal.Close(ChangedEverywhere(kScreens - 1));
    const long closed = WrittenBytes();
    PtySession::Report(start < 0 ? -1 : static_cast<int>(first - start));
    PtySession::Report(static_cast<int>(presented - first));
    PtySession::Report(static_cast<int>(closed - presented));
    return 0;
  });
  ASSERT_TRUE(session.Wait().exited);
  const std::vector<int> reports = session.Reports();
  ASSERT_EQ(reports.size(), 3u);
  if (reports[0] >= 0) {
    EXPECT_EQ(reports[1], 0) << "nothing written before the program waits";
    EXPECT_LT(reports[2], 2 * reports[0]) << "one screen's frame and the hand-back, not fifteen";
  }
  testing::VirtualTerminal shown(kScreenColumns, kScreenRows, ' ', true);
  shown.Feed(session.Output());
  const Screen last = ChangedEverywhere(kScreens - 1);
  for (int row = 1; row <= kScreenRows; ++row) {
    std::u32string expected;
    for (int column = 1; column <= kScreenColumns; ++column) expected += last.At(column, row).code;
    EXPECT_TRUE(shown.RowGlyphs(row) == expected) << "row " << row;
  }
}

TEST(TerminalBackendTest, AnEndingSignalWhileTheProgramWorksIsTakenAtItsNextWaitAfterTheLastScreen) {
  PtySession session([] {
    TerminalBackend terminal;
    if (!terminal.Open()) return 10;
    InstallTerminationHandlers(terminal);
    terminal.Present(ScreenWith("READY"));
    terminal.ReadKeyCode();
    raise(SIGTERM);  // deferred while the program works
    terminal.Present(ScreenWith("LAST!"));
    terminal.ReadKeyCode();
    return 0;
  });
  ASSERT_TRUE(session.WaitFor("READY"));
  const std::size_t ready = session.Output().size();
  session.Send("k");
  const ChildEnd end = session.Wait();
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.status, 128 + SIGTERM);
  const std::string after = session.Output().substr(ready);
  ASSERT_GE(after.size(), kHandBackAtBottom.size());
  EXPECT_EQ(after.substr(after.size() - kHandBackAtBottom.size()), kHandBackAtBottom);
  EXPECT_EQ(Count(after, "LAST!"), 1);
  EXPECT_LT(after.find("LAST!"), after.size() - kHandBackAtBottom.size()) << "the last screen, then the hand-back";
}

TEST(TerminalBackendTest, FramesNotYetWrittenAtAStopGoOutBeforeTheHandBackNeverAfterIt) {
  PtySession session([] {
    TerminalBackend terminal;
    if (!terminal.Open()) return 10;
    terminal.Present(ScreenWith("READY"));
    terminal.ReadKeyCode();
    terminal.Present(ScreenWith("STALE"));
    // No shell can resume this process group, so the kernel does not stop it: the handler hands
    // the terminal back and the program carries on as after a resume.
    raise(SIGTSTP);
    return ReportKeysUntilX(terminal, Screen{});
  });
  ASSERT_TRUE(session.WaitFor("READY"));
  const std::size_t ready = session.Output().size();
  session.Send("k");
  ASSERT_TRUE(session.WaitFor(kHandBackAtBottom, ready));
  const std::size_t handedBack = session.Output().find(kHandBackAtBottom, ready) + kHandBackAtBottom.size();
  ASSERT_TRUE(session.WaitFor("STALE", handedBack)) << "the screen drawn again after the resume";
  session.Send("x");
  ASSERT_TRUE(session.Wait().exited);
  const std::string& output = session.Output();
  EXPECT_LT(output.find("STALE", ready), handedBack) << "the frame presented before the stop, before the hand-back";
  EXPECT_LT(output.find("\x1b[?7l", handedBack), output.find("STALE", handedBack))
      << "after the hand-back only a whole new screen, none of the frame from before";
}

TEST(TerminalBackendTest, KeysTypedIntoTheTerminalComeOutAsCodes) {
  PtySession session(ShowReadyAndReportKeysUntilX);
  ASSERT_TRUE(session.WaitFor("READY"));
  session.Send("q\x1b[A\x1bOP\x1b[6~\xc3\xa9");  // the last is é in UTF-8, code 130
  usleep(20000);
  session.Send("\x1b");  // a lone Escape is the Escape key once no more bytes follow
  usleep(200000);
  session.Send("x");
  ASSERT_TRUE(session.Wait().exited);
  EXPECT_EQ(session.Reports(), (std::vector<int>{'q', 0, 72, 0, 59, 0, 81, 130, 27, 'x'}));
}

TEST(TerminalBackendTest, AResizeRedrawsEverythingOrShowsTheSizeNotice) {
  PtySession session([] {
    TerminalBackend terminal;
    if (!terminal.Open()) return 10;
    Screen screen = ScreenWith("READY");
    Put(screen, "ROW24", 76, 24);
    screen.At(1, 25).code = '@';
    terminal.Present(screen);
    return ReportKeysUntilX(terminal, screen);
  });
  ASSERT_TRUE(session.WaitFor("READY"));
  std::size_t from = session.Output().size();
  session.Resize(60, 20);
  ASSERT_TRUE(session.WaitFor("and is now 60 x 20.", from));
  from = session.Output().size();
  session.Resize(80, 24);
  ASSERT_TRUE(session.WaitFor("ROW24", from));  // the last cells shown on 24 rows
  EXPECT_NE(session.Output().find("\x1b[2J", from), std::string::npos);
  EXPECT_NE(session.Output().find("READY", from), std::string::npos);
  EXPECT_EQ(session.Output().find("\x1b[25;", from), std::string::npos) << "row 25 is not on the terminal";
  from = session.Output().size();
  session.Resize(80, 25);
  ASSERT_TRUE(session.WaitFor("\x1b[25;1H@", from));
  EXPECT_NE(session.Output().find("READY", from), std::string::npos) << "everything is drawn again";
  // A terminal may reflow or drop cells on any resize, so even one back to the same size redraws.
  from = session.Output().size();
  kill(session.Child(), SIGWINCH);
  EXPECT_TRUE(session.WaitFor("ROW24", from));
  session.Send("x");
  EXPECT_TRUE(session.Wait().exited);
}

// The key wait is one read of the terminal: a resize must end it whether it comes while the
// program works, while it reads or just before, and each is drawn without a key.
TEST(TerminalBackendTest, AResizeAtAnyMomentAroundTheKeyWaitIsDrawnWithoutAKey) {
  PtySession session(ShowReadyAndReportKeysUntilX);
  ASSERT_TRUE(session.WaitFor("READY"));
  std::mt19937 random(15);
  for (int round = 0; round < 40; ++round) {
    const std::size_t from = session.Output().size();
    session.Send("k");
    usleep(static_cast<useconds_t>(random() % 400));  // from before the key is read to long after
    kill(session.Child(), SIGWINCH);
    ASSERT_TRUE(session.WaitFor("READY", from, 2s)) << "round " << round;
  }
  session.Send("x");
  EXPECT_TRUE(session.Wait().exited);
}

TEST(TerminalBackendTest, BellsGoOutWithTheNextPresentOncePerBeep) {
  PtySession session([] {
    TerminalBackend terminal;
    if (!terminal.Open()) return 10;
    terminal.Bell();
    terminal.StartTone(440);
    terminal.StartTone(880);  // the same beep going on
    terminal.StopTone();
    terminal.StartTone(440);  // a new beep
    terminal.Pause(100);      // nothing is written before the next present
    PtySession::Report(0);
    terminal.Present(ScreenWith("READY"));
    terminal.Pause(1);
    terminal.Close(Screen{});
    return 0;
  });
  ASSERT_TRUE(session.Wait().exited);
  EXPECT_EQ(session.Reports(), std::vector<int>{0});
  const std::string& output = session.Output();
  EXPECT_EQ(Count(output, "\a"), 3);
  EXPECT_GT(output.find('\a'), output.find("READY"));
}

TEST(TerminalBackendTest, GlyphsFollowTheLocalesCodeset) {
  struct Case {
    const char* locale;
    std::string_view corner;
  } cases[] = {{"C.UTF-8", "\xe2\x95\x94"}, {"C", "+"}, {"xx_XX.UTF-8", "\xe2\x95\x94"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    PtySession session(
        [] {
          TerminalBackend terminal;
          if (!terminal.Open()) return 10;
          Screen screen = ScreenWith("READY", 2);
          screen.At(1, 1).code = 201;
          terminal.Present(screen);
          terminal.Close(screen);
          return 0;
        },
        80, 25, c.locale);
    ASSERT_TRUE(session.Wait().exited);
    EXPECT_NE(session.Output().find(std::string(c.corner) + "READY"), std::string::npos);
  }
}

// Signals that hand the terminal back are deferred while the program works, but not through a pause.
TEST(TerminalBackendTest, AnEndingSignalDuringAPauseIsTakenAtOnce) {
  PtySession session([] {
    TerminalBackend terminal;
    if (!terminal.Open()) return 10;
    InstallTerminationHandlers(terminal);
    terminal.Present(ScreenWith("READY"));
    terminal.Pause(5000);
    return 0;
  });
  ASSERT_TRUE(session.WaitFor("READY"));
  const auto sent = std::chrono::steady_clock::now();
  kill(session.Child(), SIGTERM);
  const ChildEnd end = session.Wait();
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.status, 128 + SIGTERM);
  EXPECT_LT(std::chrono::steady_clock::now() - sent, 2s) << "not after the pause";
  EXPECT_TRUE(session.Output().ends_with(kHandBackAtBottom));
}

TEST(TerminalBackendTest, PauseSleepsItsWholeTimeThroughSignals) {
  PtySession session([] {
    TerminalBackend terminal;
    if (!terminal.Open()) return 10;
    terminal.Present(ScreenWith("READY"));
    const auto start = std::chrono::steady_clock::now();
    terminal.Pause(400);
    PtySession::Report(static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()));
    terminal.Close(Screen{});
    return 0;
  });
  ASSERT_TRUE(session.WaitFor("READY"));
  for (int columns : {90, 100, 110}) {  // each resize interrupts the sleep with SIGWINCH
    usleep(50000);
    session.Resize(columns, 30);
  }
  ASSERT_TRUE(session.Wait().exited);
  const std::vector<int> reports = session.Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_GE(reports[0], 400);
}

TEST(TerminalBackendTest, CtrlZIsAPlainKeyWhenStartedWithSigtstpIgnored) {
  PtySession session([] {
    signal(SIGTSTP, SIG_IGN);
    TerminalBackend terminal;
    if (!terminal.Open()) return 10;
    terminal.Present(ScreenWith("READY"));
    return ReportKeysUntilX(terminal, Screen{});
  });
  ASSERT_TRUE(session.WaitFor("READY"));
  session.Send("\x1ax");
  ASSERT_TRUE(session.Wait().exited);
  EXPECT_EQ(session.Reports(), (std::vector<int>{keys::kCtrlZ, 'x'}));
}

// The handlers of the signals Open installs for; a sanitizer has handlers of its own for some.
std::vector<void (*)(int)> Handlers() {
  std::vector<void (*)(int)> handlers;
  for (int signal : {SIGTERM, SIGUSR1, SIGTSTP, SIGCONT, SIGWINCH, SIGSEGV, SIGFPE}) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    handlers.push_back(current.sa_handler);
  }
  return handlers;
}

int LowestFreeDescriptor() {
  const int fd = dup(0);
  close(fd);
  return fd;
}

// The last step of Open, raw mode, fails with EIO in a background process group that no shell
// can bring back (an orphaned one): every step before it is undone, and Close undoes them all.
TEST(TerminalBackendTest, AFailedOpenUndoesExactlyTheStepsItMade) {
  PtySession session([] {
    // The session leader stays; a middle process starts the group and leaves, so that the
    // group's only link to a parent in the session goes.
    int done[2];
    if (pipe(done) != 0) return 11;
    const pid_t middle = fork();
    if (middle != 0) {
      close(done[1]);
      waitpid(middle, nullptr, 0);
      char byte;
      while (read(done[0], &byte, 1) > 0) {
      }  // the terminal stays until the group has tried it
      return 0;
    }
    close(done[0]);
    const pid_t self = getpid();
    if (fork() != 0) _exit(0);
    setpgid(0, 0);
    while (getppid() == self) usleep(1000);  // until the middle process has gone
    const int freeBefore = LowestFreeDescriptor();
    const auto handlersBefore = Handlers();
    stack_t stackBefore{};
    sigaltstack(nullptr, &stackBefore);
    TerminalBackend terminal;
    const bool opened = terminal.Open();
    PtySession::Report(opened ? 1 : 0);
    PtySession::Report(errno);
    PtySession::Report(LowestFreeDescriptor() == freeBefore ? 1 : 0);
    PtySession::Report(Handlers() == handlersBefore ? 1 : 0);
    stack_t stack{};
    sigaltstack(nullptr, &stack);
    PtySession::Report(stack.ss_sp == stackBefore.ss_sp && stack.ss_flags == stackBefore.ss_flags ? 1 : 0);
    _exit(0);
  });
  std::vector<int> reports;
  for (int i = 0; i < 1000 && reports.size() < 5; ++i) {
    usleep(10000);
    for (int value : session.Reports()) reports.push_back(value);
  }
  EXPECT_EQ(reports, (std::vector<int>{0, EIO, 1, 1, 1}))
      << "not opened (EIO); descriptors, handlers and the signal stack as before";
}

TEST(TerminalBackendTest, CloseUndoesEveryStep) {
  PtySession session([] {
    const int freeBefore = LowestFreeDescriptor();
    const auto handlersBefore = Handlers();
    sigset_t maskBefore, mask;
    sigprocmask(SIG_SETMASK, nullptr, &maskBefore);
    const auto sameMask = [&] {
      sigprocmask(SIG_SETMASK, nullptr, &mask);
      for (int signal = 1; signal < NSIG; ++signal)
        if (sigismember(&mask, signal) != sigismember(&maskBefore, signal)) return 0;
      return 1;
    };
    TerminalBackend terminal;
    if (!terminal.Open()) return 10;
    PtySession::Report(Handlers() != handlersBefore ? 1 : 0);
    PtySession::Report(sameMask());
    terminal.Close(Screen{});
    PtySession::Report(LowestFreeDescriptor() == freeBefore ? 1 : 0);
    PtySession::Report(Handlers() == handlersBefore ? 1 : 0);
    PtySession::Report(sameMask());
    return 0;
  });
  ASSERT_TRUE(session.Wait().exited);
  EXPECT_EQ(session.Reports(), (std::vector<int>{1, 1, 1, 1, 1}))
      << "installed while open, no signal blocked; all back after Close";
  ExpectSameModes(session.Modes(), session.StartModes());
}

TEST(TerminalBackendTest, OpenFailsWithoutAControllingTerminal) {
  const pid_t child = fork();
  if (child == 0) {
    setsid();  // a new session has no controlling terminal
    TerminalBackend terminal;
    const bool opened = terminal.Open();
    _exit(opened ? 1 : errno != 0 ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace kestrun
