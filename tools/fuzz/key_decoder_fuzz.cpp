// Arbitrary terminal bytes, with time that moves on by input-chosen steps, through the key
// decoder. Checks that every code is 0..255, that a 0 is always followed by a scan code the
// decoder knows, and that nothing stays pending past the Escape timeout.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "console/key_decoder.h"
#include "console/key_sequences.h"

namespace {

using std::chrono::milliseconds;
using Time = kestrun::KeyDecoder::Time;

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

void CheckState(const kestrun::KeyDecoder& decoder, Time now) {
  if (decoder.Pending()) {
    Require(decoder.Deadline() > now, "a sequence still pending past its deadline");
    Require(decoder.Deadline() - now <= kestrun::KeyDecoder::kEscapeTimeout, "a deadline too far ahead");
  } else {
    Require(decoder.Deadline() == kestrun::KeyDecoder::kNoDeadline, "a deadline with nothing pending");
  }
}

void DrainAndCheck(kestrun::KeyDecoder& decoder) {
  while (decoder.HasKey()) {
    const int code = decoder.PopKey();
    Require(code >= 0 && code <= 255, "a code outside 0..255");
    if (code == 0) {
      Require(decoder.HasKey(), "a 0 without its scan code");
      Require(kestrun::IsExtendedCode(decoder.PopKey()), "an unknown scan code after 0");
    }
  }
  Require(decoder.PopKey() == -1, "an empty queue gave a code");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto family = static_cast<kestrun::TerminalFamily>(input.ConsumeIntegralInRange<int>(0, 2));
  kestrun::KeyDecoder decoder(family, input.ConsumeBool());
  Time now{0};
  const bool drainEachTime = input.ConsumeBool();  // otherwise let the queue fill up
  while (input.remaining_bytes() > 0) {
    // Mostly bytes close together, now and then a pause long enough to settle a sequence.
    const std::uint8_t gap = input.ConsumeIntegral<std::uint8_t>();
    now += milliseconds(gap < 200 ? gap % 4 : gap - 150);
    if (gap % 16 == 15) {
      decoder.Tick(now);
    } else {
      decoder.Feed(input.ConsumeIntegral<std::uint8_t>(), now);
    }
    CheckState(decoder, now);
    if (drainEachTime) DrainAndCheck(decoder);
  }
  now += kestrun::KeyDecoder::kEscapeTimeout;
  decoder.Tick(now);
  Require(!decoder.Pending(), "still pending after the timeout");
  DrainAndCheck(decoder);
  return 0;
}
