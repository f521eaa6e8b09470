#pragma once
// Bytes collected in place for one write to the terminal: nothing is allocated, and what does not
// fit is dropped and noted.

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace kestrun {

// Writes into storage it does not own, so that code filling a frame needs no size in its type.
class ByteWriter {
 public:
  ByteWriter(char* data, std::size_t capacity) : data_(data), capacity_(capacity) {}
  ByteWriter(const ByteWriter&) = delete;
  ByteWriter& operator=(const ByteWriter&) = delete;

  void Put(char byte) {
    if (length_ < capacity_) {
      data_[length_++] = byte;
    } else {
      overflowed_ = true;
    }
  }
  void Put(std::string_view bytes) {
    if (bytes.empty()) return;
    if (bytes.size() <= capacity_ - length_) {
      std::memcpy(data_ + length_, bytes.data(), bytes.size());  // the common case, in one copy
      length_ += bytes.size();
      return;
    }
    for (char byte : bytes) Put(byte);
  }
  // Room for `most` bytes at the end, to be written through the pointer and kept with Commit:
  // code that puts many small pieces checks the capacity once. nullptr where they might not fit;
  // the caller then puts its bytes one by one, so that what fits is kept and the overflow noted.
  char* Claim(std::size_t most) { return most <= capacity_ - length_ ? data_ + length_ : nullptr; }
  // Keeps what was written into claimed room, up to `end`.
  void Commit(const char* end) { length_ = static_cast<std::size_t>(end - data_); }
  // A number in decimal: the one number writer of the console, for sequences and texts alike.
  void PutNumber(int value) {
    long long rest = value;
    if (rest < 0) {
      Put('-');
      rest = -rest;
    }
    char digits[12];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    } while (rest > 0);
    while (count > 0) Put(digits[--count]);
  }
  // Forgets what was written after the first `length` bytes.
  void Truncate(std::size_t length) {
    if (length < length_) length_ = length;
  }

  void Clear() {
    length_ = 0;
    overflowed_ = false;
  }
  std::string_view View() const { return std::string_view(data_, length_); }
  std::size_t Length() const { return length_; }
  bool Overflowed() const { return overflowed_; }

 private:
  char* data_;
  std::size_t capacity_;
  std::size_t length_ = 0;
  bool overflowed_ = false;
};

// Left uninitialised: only what has been written is ever read, and a frame buffer is large, so
// zeroing it would touch every page of it at start-up.
template <std::size_t N>
struct ByteStorage {
  std::array<char, N> storage;
};

// The storage is a base listed first, so that it exists before the writer is given it.
template <std::size_t N>
class ByteBuffer : private ByteStorage<N>, public ByteWriter {
 public:
  ByteBuffer() : ByteWriter(this->storage.data(), N) {}
};

}  // namespace kestrun
