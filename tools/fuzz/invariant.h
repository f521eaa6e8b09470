#pragma once
// A broken invariant ends the fuzz run at once, naming what broke, so libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

namespace kestrun {

inline void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace kestrun
