#pragma once
// The exit codes of failed file operations, in the text-mode tradition: 2 file not found,
// 3 path not found, 4 too many open files, 5 access denied, 6 invalid handle, 100 any other read
// failure.

namespace kestrun {

constexpr int kOtherReadError = 100;

int FileErrorCode(int errnoValue);

}  // namespace kestrun
