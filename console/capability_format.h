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

}  // namespace kestrun
