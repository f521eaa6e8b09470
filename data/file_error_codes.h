#pragma once
// The exit codes of failed file operations, in the text-mode tradition: 2 file not found,
// 3 path not found, 4 too many open files, 5 access denied, 6 invalid handle, 100 any other read
// failure, 107 a source that does not end.

namespace kestrun {

constexpr int kOtherReadError = 100;
// A data source that does not end: a terminal, or a pipe, device or /proc file past the bounds of
// data/data_source.h. The box has no words for it.
constexpr int kEndlessSource = 107;

int FileErrorCode(int errnoValue);

}  // namespace kestrun
