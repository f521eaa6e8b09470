// The least a full-screen program on a terminal can do, as the floor the real program is measured
// against: read its frames (the bytes the program wrote, captured beforehand) from the files named
// on the command line, take the terminal into raw mode, write the first frame in one write, and
// write each next frame in one write as soon as a key arrives. Then wait until it is killed.
//
// A frame named as MS:PATH is written MS milliseconds after its key arrives rather than at once:
// the waits every correct program makes by design (a lone Escape is a key only once no more bytes
// have come for that long; the answer to the quit question stays that long). The floor waits them
// as exactly as a process can, sleeping until shortly before the deadline and looking at the
// clock for the rest, so that its time after the wait holds only what the system itself costs
// after an idle stretch (an idle processor's wake-up), not a sleep's own lateness.
#include <fcntl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMaxFrames = 16;
constexpr long kMaxFrameBytes = 1 << 16;
constexpr long long kWakeMarginNs = 300'000;
char frames[kMaxFrames][kMaxFrameBytes];
long lengths[kMaxFrames];
long waitsMs[kMaxFrames];

long long Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void WaitUntil(long long deadline) {
  const long long wake = deadline - kWakeMarginNs;
  if (Now() < wake) {
    const timespec until{static_cast<time_t>(wake / 1'000'000'000), static_cast<long>(wake % 1'000'000'000)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
  }
  while (Now() < deadline) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc - 1 < kMaxFrames ? argc - 1 : kMaxFrames;
  for (int index = 0; index < count; ++index) {
    const char* path = argv[index + 1];
    if (const char* colon = std::strchr(path, ':'); colon != nullptr && path[0] >= '0' && path[0] <= '9') {
      waitsMs[index] = std::strtol(path, nullptr, 10);
      path = colon + 1;
    }
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 2;
    const ssize_t length = read(fd, frames[index], kMaxFrameBytes);
    close(fd);
    if (length < 0) return 2;
    lengths[index] = length;
  }
  termios modes{};
  tcgetattr(0, &modes);
  cfmakeraw(&modes);
  tcsetattr(0, TCSANOW, &modes);

  char keys[64];
  for (int index = 0; index < count; ++index) {
    if (index > 0 && read(0, keys, sizeof keys) <= 0) return 1;
    if (waitsMs[index] > 0) WaitUntil(Now() + waitsMs[index] * 1'000'000);
    if (write(1, frames[index], static_cast<size_t>(lengths[index])) != lengths[index]) return 1;
  }
  while (read(0, keys, sizeof keys) > 0) {
  }
  return 0;
}
