// Data files that never end or never send: start-up ends within its bounds in the fatal-error
// box (code 107) with the terminal handed back, while a short FIFO still loads, and loading
// needs no big stack.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/e2e/e2e_fixture.h"
#include "tests/job_shell.h"
#include "tests/program_session.h"
#include "tests/pty_session.h"

namespace kestrun::e2e {
namespace {

using Clock = std::chrono::steady_clock;
using kestrun::testing::PtySession;

constexpr int kEndlessSource = 107;

enum class Writer { None, Endless, Silent };

struct Source {
  const char* name;
  const char* path;  // nullptr: a FIFO of the test's
  Writer writer;
  std::chrono::milliseconds atLeast;  // the bound that ends it cannot act sooner
};

void PrintTo(const Source& source, std::ostream* out) { *out << source.name; }

class EndlessSourceTest : public E2eTest, public ::testing::WithParamInterface<Source> {};

TEST_P(EndlessSourceTest, EndsInTheFatalErrorBoxWithinItsBound) {
  const Source& source = GetParam();
  std::string path = source.path != nullptr ? source.path : Path("fifo");
  int held = -1;
  pid_t writer = -1;
  if (source.path == nullptr) {
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    held = open(path.c_str(), O_RDWR | O_CLOEXEC);  // a writer is there before the program reads
    ASSERT_GE(held, 0);
    if (source.writer == Writer::Endless) {
      writer = fork();
      if (writer == 0) {
        const std::string line = "5121TXAustin without an end ";
        for (;;)
          if (write(held, line.data(), line.size()) < 0) _exit(0);
      }
    }
  }
  const auto start = Clock::now();
  PtySession session([&] { return kestrun::testing::ExecProgram(path); });
  const kestrun::testing::ChildEnd end = session.Wait(20s);
  const auto took = Clock::now() - start;
  if (writer > 0) {
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
  }
  if (held >= 0) close(held);
  ASSERT_TRUE(end.exited) << "still loading after 20 s";
  EXPECT_EQ(end.status, kEndlessSource);
  EXPECT_NE(session.Output().find("UNRECOVERABLE  ERROR!"), std::string::npos);
  EXPECT_NE(session.Output().find(kTitle), std::string::npos) << "the box over the cleared screen";
  EXPECT_TRUE(kestrun::testing::SameModes(session.Modes(), session.StartModes()));
  EXPECT_GE(took, source.atLeast);
  // The box's second, and the bound: 5 s of silence at the most.
  EXPECT_LT(took, source.atLeast + 4s);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, EndlessSourceTest,
    ::testing::Values(Source{"DevZero", "/dev/zero", Writer::None, 1s},
                      Source{"FifoWithAnEndlessWriter", nullptr, Writer::Endless, 1s},
                      Source{"FifoWithASilentWriter", nullptr, Writer::Silent, 5s},
                      Source{"TheTerminalItself", "/dev/tty", Writer::None, 1s}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(E2eTest, AShortFifoStillLoads) {
  const std::string command = "exec " + ShellQuote(ProgramPath()) + " <(printf '5121TXAustin\\r\\n4162ONToronto\\r\\n')";
  PtySession session([&] {
    execl("/bin/bash", "bash", "-c", command.c_str(), static_cast<char*>(nullptr));
    return 93;
  });
  ASSERT_TRUE(session.WaitFor(kMenuCaption));
  const std::size_t menu = session.Output().size();
  session.Send("D");
  ASSERT_TRUE(session.WaitFor("Toronto", menu));
  EXPECT_NE(session.Output().find("Austin", menu), std::string::npos);
  kill(session.Child(), SIGTERM);
  EXPECT_EQ(session.Wait().status, 128 + SIGTERM);
}

TEST_F(E2eTest, LoadsWithA64KilobyteStack) {
  const std::string command = "ulimit -s 64 && " + ProgramCommand({ShippedDataPath()});
  PtySession session([&] {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    return 93;
  });
  ASSERT_TRUE(session.WaitFor(kMenuCaption)) << session.Output();
  EXPECT_EQ(session.Output().find("UNRECOVERABLE"), std::string::npos);
  kill(session.Child(), SIGTERM);
  EXPECT_EQ(session.Wait().status, 128 + SIGTERM);
}

}  // namespace
}  // namespace kestrun::e2e
