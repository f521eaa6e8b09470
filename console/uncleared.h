#pragma once
// Room for a value that is always written whole before it is read, made without clearing it: the
// renderer's scratch copies of what the terminal shows take kilobytes that start-up would
// otherwise write, and fault in, for nothing.

#include <type_traits>

namespace kestrun {

template <class T>
class Uncleared {
  // Assigning the member is what begins its life: only a trivial assignment does.
  static_assert(std::is_trivially_copy_assignable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  Uncleared() {}  // NOLINT: leaving the value unwritten is the point
  Uncleared& operator=(const T& from) {
    value_ = from;
    return *this;
  }
  // Only once it has been assigned.
  T& operator*() { return value_; }
  const T& operator*() const { return value_; }

 private:
  union {
    T value_;
  };
};

}  // namespace kestrun
