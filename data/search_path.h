#pragma once
// Where the data file is looked for: the current directory, then each entry of the PATH value.

#include <array>
#include <cstddef>
#include <string_view>

namespace kestrun {

// The longest path the program opens, in bytes.
constexpr int kMaxPath = 4096;

// A path as the system calls want it: NUL-terminated and never cut. A path that does not fit is
// refused rather than shortened into the name of some other file.
class SystemPath {
 public:
  // The concatenation of the parts; false (and unusable) when it is too long or holds a NUL.
  bool Assign(std::string_view first, std::string_view second = {}, std::string_view third = {});
  const char* CString() const { return chars_.data(); }
  std::string_view View() const { return std::string_view(chars_.data(), length_); }

 private:
  bool Add(std::string_view text);

  std::array<char, kMaxPath + 1> chars_{};
  std::size_t length_ = 0;
};

// The name tried for one PATH entry: the entry as it stands, a '/' unless it ends in one, and
// KESTRUN.DAT. An empty entry stands for the root directory.
bool DataFileNameInEntry(std::string_view entry, SystemPath& name);
// The bare name first, then every ':'-separated entry of `pathVariable` in order. A hit is a name
// that exists and is not a directory; `name` then holds it as tried.
bool FindDataFile(std::string_view pathVariable, SystemPath& name);

}  // namespace kestrun
