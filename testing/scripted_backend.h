#pragma once
// A console backend for tests: keys come from a queue, pauses advance a virtual clock, and tones,
// bells and presented screens are recorded. Nothing is allocated while it runs.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "console/console_backend.h"
#include "console/screen.h"

namespace kestrun {

// Thrown when the program asks for a key and the queue is empty, so that a test never hangs.
struct ScriptExhausted {};

class ScriptedBackend : public ConsoleBackend {
 public:
  static constexpr std::size_t kMaxKeys = 8192;
  static constexpr std::size_t kMaxSounds = 1024;

  // One tone event: `hertz` 0 means the tone stopped; -1 a bell (code 7).
  struct Sound {
    long atMs;
    int hertz;
  };

  // Key codes as the program reads them: an extended key is 0 followed by its scan code.
  void QueueKeys(std::initializer_list<int> codes);
  void QueueKey(int code);
  // Every character of `text` as a key.
  void QueueText(std::string_view text);
  std::size_t KeysLeft() const { return keyCount_ - keyNext_; }

  void Present(const Screen& screen) override;
  int ReadKeyCode() override;
  // The script's keys are handed over one at a time as they are asked for, so none is ever typed
  // ahead: nothing is dropped, only the calls are counted.
  void DiscardTypeAhead() override { ++discardCount_; }
  void Pause(int milliseconds) override { clockMs_ += milliseconds; }
  void StartTone(int hertz) override { Record(hertz); }
  void StopTone() override { Record(0); }
  void Bell() override { Record(-1); }
  void SetBreakChecking(bool on) override { breakChecking_ = on; }

  long ClockMs() const { return clockMs_; }
  bool BreakChecking() const { return breakChecking_; }
  std::size_t SoundCount() const { return soundCount_; }
  const Sound& SoundAt(std::size_t index) const { return sounds_[index]; }
  void ClearSounds() { soundCount_ = 0; }
  int PresentCount() const { return presentCount_; }
  int DiscardCount() const { return discardCount_; }
  // The screen as it was last presented (before the last key wait or pause).
  const Screen& Presented() const { return presented_; }

 private:
  void Record(int hertz);

  std::array<int, kMaxKeys> keys_{};
  std::size_t keyCount_ = 0, keyNext_ = 0;
  std::array<Sound, kMaxSounds> sounds_{};
  std::size_t soundCount_ = 0;
  long clockMs_ = 0;
  bool breakChecking_ = true;
  int presentCount_ = 0;
  int discardCount_ = 0;
  Screen presented_{};
};

// Snapshots for tests: one screen row as UTF-8 glyphs, and its colours as one hex digit a cell.
std::string RowText(const Screen& screen, int row);
std::string RowForeground(const Screen& screen, int row);
std::string RowBackground(const Screen& screen, int row);
// Columns `from` to `to` of a row, as UTF-8 glyphs.
std::string RowText(const Screen& screen, int row, int from, int to);

}  // namespace kestrun
