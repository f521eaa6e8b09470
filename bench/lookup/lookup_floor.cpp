// The least a lookup process can do, as the floor the real one is measured against: write the
// lookup's output (captured beforehand, read from the file named on the command line) to standard
// output in one write, and end. It links the C library only.
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr long kMaxOutput = 1 << 18;
char output[kMaxOutput];

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 2;
  const ssize_t length = read(fd, output, kMaxOutput);
  close(fd);
  if (length < 0) return 2;
  return write(1, output, static_cast<size_t>(length)) == length ? 0 : 1;
}
