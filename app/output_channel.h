#pragma once
// Standard output for a command-line lookup: lines collected in a fixed buffer and written out in
// large pieces, with the first failed write kept for the exit status.

#include <cstddef>
#include <string_view>

#include "console/byte_buffer.h"

namespace kestrun {

class OutputChannel {
 public:
  static constexpr std::size_t kCapacity = 64 * 1024;
  // The most one line can take: 80 cells of at most 3 bytes of UTF-8, tabs and the line end.
  static constexpr std::size_t kMaxLineBytes = 80 * 3 + 8;

  explicit OutputChannel(int fd) : fd_(fd) {}
  OutputChannel(const OutputChannel&) = delete;
  OutputChannel& operator=(const OutputChannel&) = delete;

  // The writer for the next line, with room for kMaxLineBytes; what is held is written out first
  // when there is not. Once a write has failed, what is put is thrown away.
  ByteWriter& NextLine();
  // Puts a text of any length, writing out what is held as the buffer fills.
  void Write(std::string_view text);
  // Writes out everything held. False when a write failed, now or before.
  bool Flush();
  // The errno of the first failed write, 0 while none has failed.
  int Error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
  ByteBuffer<kCapacity> buffer_;
};

}  // namespace kestrun
