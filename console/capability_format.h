#pragma once
// Expands a terminfo capability string with its parameters, as the terminal expects the bytes:
// the %-codes of terminfo(5) (parameters, constants, arithmetic and logic on a small stack,
// %? %t %e %; conditions, %i, %d %c output). Padding ($<...>) is dropped: nothing here waits.

#include <span>
#include <string_view>

#include "console/byte_buffer.h"

namespace kestrun {

// Appends `capability` with `parameters` (at most nine) to `out`. False when the string uses a
// code this does not interpret, or is malformed; what was appended is then not to be sent.
bool FormatCapability(std::string_view capability, std::span<const int> parameters, ByteWriter& out);

// The colour strings (setaf, setab) most entries have, those of the 8- and 256-colour ANSI
// terminals, known by their text: each colour's bytes are then put without interpreting the
// string, as FormatCapability puts them. Many colours are expanded from each at start-up.
class CommonColourString {
 public:
  // Whether `capability` is one of them; only then may Put be called.
  bool Find(std::string_view capability);
  // The bytes of `colour` (0-255).
  void Put(int colour, ByteWriter& out) const;

  struct Shape;

 private:
  const Shape* shape_ = nullptr;
};

}  // namespace kestrun
