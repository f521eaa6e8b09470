#pragma once
// How the data file's bytes are read. A regular file is read to its end, however long: it has
// one. Anything else (a FIFO such as `kestrun <(generate-entries)`, a character device, a /proc
// file, which reports no size) may never end or never send, and the keyboard is not read while
// the file loads; such a source is read within kSourceBounds, and past them loading fails with
// kEndlessSource. A terminal is refused before any byte is read: reading it would take the
// user's keys as records, and it never ends.

#include <chrono>
#include <cstddef>

namespace kestrun {

enum class SourceKind { Regular, Bounded, Terminal };

struct SourceBounds {
  std::size_t maxBytes;                  // more than this and the source is taken as endless
  std::chrono::milliseconds maxSilence;  // this long without a byte and it is taken as dead
  std::chrono::milliseconds maxTotal;    // and it must have ended within this from the start
};

// 1 MiB is thirty times the largest file of 760 records of 38 characters, and /dev/zero gives
// it in milliseconds. 5 s covers a generator or a network pipe that stalls for a moment;
// 20 s in all is far more than any of them needs for 760 records, and ends a trickle.
inline constexpr SourceBounds kSourceBounds{1u << 20, std::chrono::seconds(5), std::chrono::seconds(20)};

// What kind of source the open descriptor is. One that cannot be examined is read as a regular
// file, so that its read error is the one reported.
SourceKind ClassifySource(int fd);

class SourceReader {
 public:
  // Throws FatalError{kEndlessSource} for a terminal. A bounded source is switched to
  // non-blocking reads. In a regular file, a hole (a run of zeros the file system does not
  // store) longer than `holeBytesThatCount` is given as that many zeros and the rest skipped:
  // for a reader to whom only so many characters of a line count, that is the same file.
  explicit SourceReader(int fd, const SourceBounds& bounds = kSourceBounds, std::size_t holeBytesThatCount = 0);
  // The next bytes into `buffer`; 0 at the end. Throws FatalError with the file error code of a
  // failed read, or kEndlessSource past the bounds.
  std::size_t Read(char* buffer, std::size_t size);

 private:
  std::size_t ReadBounded(char* buffer, std::size_t size);
  std::size_t SkipLongHole(char* buffer, std::size_t size);

  int fd_;
  SourceKind kind_;
  SourceBounds bounds_;
  std::size_t holeBytes_;
  std::size_t total_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastData_;
};

}  // namespace kestrun
