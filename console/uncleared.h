#pragma once
// Room for a value that is written before it is read, made without clearing it: the renderer's
// scratch copies of what the terminal shows take kilobytes that start-up would otherwise write,
// and fault in, for nothing. The room is bytes, in which a value of a type like these (an
// aggregate, or trivially made, and trivially ended) comes to be as it is written.

#include <new>
#include <type_traits>

namespace kestrun {

template <class T>
class Uncleared {
 public:
  // Leaves the bytes unwritten. Checked here, where a type nested in the class that holds the
  // room is complete.
  Uncleared() {  // NOLINT: leaving the bytes unwritten is the point
    static_assert((std::is_aggregate_v<T> || std::is_trivially_default_constructible_v<T>) &&
                  std::is_trivially_destructible_v<T> && std::is_trivially_copy_assignable_v<T>);
  }
  Uncleared& operator=(const T& from) {
    **this = from;
    return *this;
  }
  // Only what has been written may be read.
  T& operator*() { return *std::launder(reinterpret_cast<T*>(bytes_)); }
  const T& operator*() const { return *std::launder(reinterpret_cast<const T*>(bytes_)); }

 private:
  alignas(T) unsigned char bytes_[sizeof(T)];
};

}  // namespace kestrun
