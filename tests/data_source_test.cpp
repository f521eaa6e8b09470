// Reading the data file's source: regular files to their end, terminals refused, and everything
// else within its bounds (here small ones, so that each case ends quickly; the program's own
// bounds are checked end to end).
#include "data/data_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

#include "console/program_exit.h"
#include "data/file_error_codes.h"

namespace kestrun {
namespace {

using namespace std::chrono_literals;

constexpr SourceBounds kSmall{1000, 200ms, 1500ms};

// Reads `fd` to its end through a reader; the bytes read, or the code it failed with.
struct Outcome {
  std::string bytes;
  int code = 0;
};

Outcome ReadAll(int fd, const SourceBounds& bounds = kSmall) {
  Outcome outcome;
  try {
    SourceReader reader(fd, bounds);
    char buffer[64];
    for (std::size_t got; (got = reader.Read(buffer, sizeof buffer)) > 0;) outcome.bytes.append(buffer, got);
  } catch (const FatalError& error) {
    outcome.code = error.code;
  }
  return outcome;
}

struct Pipe {
  Pipe() {
    if (pipe(fds) != 0) std::abort();
  }
  ~Pipe() {
    for (int fd : fds)
      if (fd >= 0) close(fd);
  }
  void CloseWriter() {
    close(fds[1]);
    fds[1] = -1;
  }
  int fds[2] = {-1, -1};
};

TEST(DataSourceTest, KindsOfSource) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  Pipe pipe;
  const int zero = open("/dev/zero", O_RDONLY);
  const int status = open("/proc/self/status", O_RDONLY);
  char name[] = "/tmp/kestrun-source-XXXXXX";
  const int file = mkstemp(name);
  ASSERT_EQ(write(file, "x", 1), 1);
  unlink(name);
  EXPECT_EQ(ClassifySource(slave), SourceKind::Terminal);
  EXPECT_EQ(ClassifySource(pipe.fds[0]), SourceKind::Bounded);
  EXPECT_EQ(ClassifySource(zero), SourceKind::Bounded);
  EXPECT_EQ(ClassifySource(status), SourceKind::Bounded) << "a /proc file reports no size";
  EXPECT_EQ(ClassifySource(file), SourceKind::Regular);
  for (int fd : {master, slave, zero, status, file}) close(fd);
}

TEST(DataSourceTest, AShortPipeIsReadToItsEnd) {
  Pipe pipe;
  ASSERT_EQ(write(pipe.fds[1], "5121TXAustin\r\n", 14), 14);
  pipe.CloseWriter();
  const Outcome outcome = ReadAll(pipe.fds[0]);
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.bytes, "5121TXAustin\r\n");
}

TEST(DataSourceTest, ATerminalIsRefusedWithoutReadingAByte) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(write(master, "typed\n", 6), 6);
  EXPECT_EQ(ReadAll(slave).code, kEndlessSource);
  char typed[8] = {};
  usleep(50000);
  fcntl(slave, F_SETFL, O_NONBLOCK);
  EXPECT_EQ(read(slave, typed, sizeof typed), 6) << "the keys are still the terminal's";
  close(master);
  close(slave);
}

TEST(DataSourceTest, EachBoundEndsASourceThatWouldNot) {
  {
    SCOPED_TRACE("endless: more than the amount");
    const int zero = open("/dev/zero", O_RDONLY);
    const Outcome outcome = ReadAll(zero);
    EXPECT_EQ(outcome.code, kEndlessSource);
    EXPECT_LE(outcome.bytes.size(), kSmall.maxBytes);
    close(zero);
  }
  {
    SCOPED_TRACE("silent: a writer that sends nothing");
    Pipe pipe;
    ASSERT_EQ(write(pipe.fds[1], "5121TX", 6), 6);
    const Outcome outcome = ReadAll(pipe.fds[0]);
    EXPECT_EQ(outcome.code, kEndlessSource);
    EXPECT_EQ(outcome.bytes, "5121TX");
  }
  {
    SCOPED_TRACE("a trickle: never silent for long, never done");
    Pipe pipe;
    const auto previous = signal(SIGPIPE, SIG_IGN);  // the writer finds the reader gone
    std::thread writer([&] {
      for (int i = 0; i < 60; ++i) {
        if (write(pipe.fds[1], "x", 1) != 1) return;
        std::this_thread::sleep_for(50ms);
      }
    });
    const Outcome outcome = ReadAll(pipe.fds[0]);
    EXPECT_EQ(outcome.code, kEndlessSource);
    EXPECT_LT(outcome.bytes.size(), 60u);
    close(pipe.fds[0]);
    pipe.fds[0] = -1;
    writer.join();
    signal(SIGPIPE, previous);
  }
}

TEST(DataSourceTest, AReadErrorKeepsItsFileErrorCode) {
  const int memory = open("/proc/self/mem", O_RDONLY);  // opens, but its first page cannot be read
  ASSERT_GE(memory, 0);
  EXPECT_EQ(ReadAll(memory).code, kOtherReadError);
  close(memory);
}

}  // namespace
}  // namespace kestrun
