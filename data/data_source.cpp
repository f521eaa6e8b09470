#include "data/data_source.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console/program_exit.h"
#include "data/file_error_codes.h"

namespace kestrun {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The kind of the open descriptor `fd`, whose status is `info`.
SourceKind KindOf(int fd, const struct stat& info) {
  // A file of /proc reports size 0 whatever it holds; an empty file reads as empty either way. No
  // regular file is a terminal, so it needs no asking.
  if (S_ISREG(info.st_mode) && info.st_size > 0) return SourceKind::Regular;
  if (isatty(fd)) return SourceKind::Terminal;
  if (S_ISDIR(info.st_mode)) return SourceKind::Regular;  // its read fails, and that is reported
  return SourceKind::Bounded;
}

}  // namespace

SourceKind ClassifySource(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return SourceKind::Regular;
  return KindOf(fd, info);
}

SourceReader::SourceReader(int fd, const SourceBounds& bounds, std::size_t holeBytesThatCount)
    : fd_(fd),
      kind_(SourceKind::Regular),
      bounds_(bounds),
      holeBytes_(holeBytesThatCount),
      start_(Clock::now()),
      lastData_(start_) {
  struct stat info {};
  if (fstat(fd, &info) == 0) {
    kind_ = KindOf(fd, info);
    // A file whose blocks cover its length holds no hole: it is read without looking for one
    // (three seeks a read). Should blocks reserved past its end hide a hole, reading the hole's
    // zeros gives the same lines as skipping them, only more slowly.
    if (kind_ == SourceKind::Regular && S_ISREG(info.st_mode) && info.st_blocks * 512 >= info.st_size) holeBytes_ = 0;
  }
  if (kind_ == SourceKind::Terminal) throw FatalError{kEndlessSource};
  if (kind_ == SourceKind::Bounded) {
    const int flags = fcntl(fd_, F_GETFL);
    if (flags < 0 || fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0) throw FatalError{FileErrorCode(errno)};
  }
}

std::size_t SourceReader::Read(char* buffer, std::size_t size) {
  if (kind_ == SourceKind::Bounded) return ReadBounded(buffer, size);
  if (holeBytes_ > 0) {
    if (const std::size_t zeros = SkipLongHole(buffer, size)) return zeros;
  }
  for (;;) {
    const ssize_t got = read(fd_, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw FatalError{FileErrorCode(errno)};
  }
}

// When the file offset is in a hole longer than holeBytes_, moves past it and gives holeBytes_
// zeros; otherwise leaves the offset where it was and gives nothing. A file system that cannot
// tell holes (or a descriptor that cannot seek) is simply read.
std::size_t SourceReader::SkipLongHole(char* buffer, std::size_t size) {
  const off_t at = lseek(fd_, 0, SEEK_CUR);
  if (at < 0) return 0;
  off_t data = lseek(fd_, at, SEEK_DATA);
  if (data < 0) {
    if (errno != ENXIO) return 0;
    data = lseek(fd_, 0, SEEK_END);  // a hole to the end of the file
    if (data < 0) return 0;
  }
  const std::size_t zeros = std::min(holeBytes_, size);
  if (data - at <= static_cast<off_t>(zeros)) {
    lseek(fd_, at, SEEK_SET);
    return 0;
  }
  std::fill(buffer, buffer + zeros, '\0');
  return zeros;  // the offset stays at the data after the hole
}

// Waits for data only as long as the bounds leave; the source fails only when, with the time
// gone, there is still nothing to read (so a stop of the program in between does not count
// against data that is waiting).
std::size_t SourceReader::ReadBounded(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = read(fd_, buffer, std::min(size, bounds_.maxBytes + 1 - total_));
    const Clock::time_point now = Clock::now();
    if (got > 0) {
      total_ += static_cast<std::size_t>(got);
      if (total_ > bounds_.maxBytes || now - start_ > bounds_.maxTotal) throw FatalError{kEndlessSource};
      lastData_ = now;
      return static_cast<std::size_t>(got);
    }
    if (got == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) throw FatalError{FileErrorCode(errno)};
    const auto left = std::min(bounds_.maxSilence - (now - lastData_), bounds_.maxTotal - (now - start_));
    const long long waitMs = std::chrono::ceil<milliseconds>(left).count();
    if (waitMs <= 0) throw FatalError{kEndlessSource};
    pollfd ready{fd_, POLLIN, 0};
    poll(&ready, 1, static_cast<int>(std::min<long long>(waitMs, 60'000)));  // then read again, whatever it said
  }
}

}  // namespace kestrun
