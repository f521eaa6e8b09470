#include "data/file_error_codes.h"

#include <cerrno>

namespace kestrun {

namespace {

struct ErrnoCode {
  int errnoValue;
  int code;
};

constexpr ErrnoCode kFileErrorCodes[] = {
    {ENOENT, 2},                  // file not found
    {ENOTDIR, 3},                 // path not found
    {EMFILE, 4}, {ENFILE, 4},     // too many open files
    {EACCES, 5}, {EPERM, 5},      // access denied
    {EBADF, 6},                   // invalid handle
};

}  // namespace

int FileErrorCode(int errnoValue) {
  for (const ErrnoCode& entry : kFileErrorCodes)
    if (entry.errnoValue == errnoValue) return entry.code;
  return kOtherReadError;
}

}  // namespace kestrun
