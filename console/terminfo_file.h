#pragma once
// Finds and reads the compiled terminfo entry of a terminal type, where the terminfo library
// looks: $TERMINFO, ~/.terminfo, each directory of $TERMINFO_DIRS (an empty one meaning
// /usr/share/terminfo), then /etc/terminfo, /lib/terminfo and /usr/share/terminfo; in each, the
// entry is DIR/x/NAME or DIR/78/NAME (its first letter, or that letter in hexadecimal).

#include <cstddef>

#include "console/terminfo.h"

namespace kestrun {

// Where to look, as the environment gives it; a null or empty value is not searched.
struct TerminfoPlaces {
  const char* terminfo = nullptr;      // $TERMINFO
  const char* home = nullptr;          // $HOME
  const char* terminfoDirs = nullptr;  // $TERMINFO_DIRS
  bool systemDirectories = true;       // then the three fixed directories
};

// The places of this process's environment.
TerminfoPlaces EnvironmentTerminfoPlaces();

// The largest entry the format allows.
constexpr std::size_t kMaxTerminfoBytes = 32768;

// Reads the first entry found for `term` into `buffer`; the bytes read, or 0 when there is none
// or `term` cannot be a terminal name (empty, longer than 64 bytes, a '/' in it or a leading '.').
std::size_t ReadTerminfoEntry(const char* term, const TerminfoPlaces& places, char* buffer, std::size_t capacity);

// Fills `capabilities` from the entry of `term`; false, leaving them empty, when there is no
// readable entry.
bool LoadTerminalCapabilities(const char* term, const TerminfoPlaces& places, TerminalCapabilities& capabilities);

}  // namespace kestrun
