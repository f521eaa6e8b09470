// The least a full-screen program on a terminal can do, as the floor the real program is measured
// against: read its frames (the bytes the program wrote, captured beforehand) from the files named
// on the command line, take the terminal into raw mode, write the first frame in one write, and
// write each next frame in one write as soon as a key arrives. Then wait until it is killed.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kMaxFrames = 16;
constexpr long kMaxFrameBytes = 1 << 16;
char frames[kMaxFrames][kMaxFrameBytes];
long lengths[kMaxFrames];

}  // namespace

int main(int argc, char** argv) {
  const int count = argc - 1 < kMaxFrames ? argc - 1 : kMaxFrames;
  for (int index = 0; index < count; ++index) {
    const int fd = open(argv[index + 1], O_RDONLY | O_CLOEXEC);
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
    if (write(1, frames[index], static_cast<size_t>(lengths[index])) != lengths[index]) return 1;
  }
  while (read(0, keys, sizeof keys) > 0) {
  }
  return 0;
}
