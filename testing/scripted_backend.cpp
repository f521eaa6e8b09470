#include "testing/scripted_backend.h"

#include "console/cp437.h"

namespace kestrun {

void ScriptedBackend::QueueKeys(std::initializer_list<int> codes) {
  for (int code : codes) QueueKey(code);
}

void ScriptedBackend::QueueKey(int code) {
  if (keyCount_ < kMaxKeys) keys_[keyCount_++] = code;
}

void ScriptedBackend::QueueText(std::string_view text) {
  for (char ch : text) QueueKey(static_cast<unsigned char>(ch));
}

void ScriptedBackend::Present(const Screen& screen) {
  presented_ = screen;
  ++presentCount_;
}

int ScriptedBackend::ReadKeyCode() {
  if (keyNext_ >= keyCount_) throw ScriptExhausted{};
  return keys_[keyNext_++];
}

void ScriptedBackend::Record(int hertz) {
  if (soundCount_ < kMaxSounds) sounds_[soundCount_++] = Sound{clockMs_, hertz};
}

std::string RowText(const Screen& screen, int row, int from, int to) {
  std::string text;
  for (int column = from; column <= to; ++column) text += Cp437Utf8(screen.At(column, row).code);
  return text;
}

std::string RowText(const Screen& screen, int row) { return RowText(screen, row, 1, kScreenColumns); }

namespace {
std::string RowDigits(const Screen& screen, int row, int (*part)(std::uint8_t)) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  for (int column = 1; column <= kScreenColumns; ++column) digits += kHex[part(screen.At(column, row).attribute)];
  return digits;
}
}  // namespace

std::string RowForeground(const Screen& screen, int row) { return RowDigits(screen, row, Attribute::Fore); }
std::string RowBackground(const Screen& screen, int row) { return RowDigits(screen, row, Attribute::Back); }

}  // namespace kestrun
