#include "app/output_channel.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kestrun {

ByteWriter& OutputChannel::NextLine() {
  if (kCapacity - buffer_.Length() < kMaxLineBytes) Flush();
  return buffer_;
}

void OutputChannel::Write(std::string_view text) {
  while (!text.empty()) {
    if (buffer_.Length() == kCapacity) Flush();
    const std::size_t piece = std::min(text.size(), kCapacity - buffer_.Length());
    buffer_.Put(text.substr(0, piece));
    text.remove_prefix(piece);
  }
}

bool OutputChannel::Flush() {
  const char* bytes = buffer_.View().data();
  std::size_t left = error_ == 0 ? buffer_.Length() : 0;
  while (left > 0) {
    const ssize_t written = write(fd_, bytes, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error_ = written < 0 ? errno : EIO;
      break;
    }
    bytes += written;
    left -= static_cast<std::size_t>(written);
  }
  buffer_.Clear();
  return error_ == 0;
}

}  // namespace kestrun
