#include "data/search_path.h"

#include <sys/stat.h>

#include "data/data_file.h"

namespace kestrun {

namespace {

constexpr char kPathSeparator = ':';

bool IsHit(const SystemPath& name) {
  struct stat info {};
  return stat(name.CString(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace

bool SystemPath::Assign(std::string_view first, std::string_view second, std::string_view third) {
  length_ = 0;
  chars_[0] = '\0';
  return Add(first) && Add(second) && Add(third);
}

bool SystemPath::Add(std::string_view text) {
  if (text.size() > kMaxPath - length_) return false;
  for (char ch : text) {
    if (ch == '\0') return false;
    chars_[length_++] = ch;
  }
  chars_[length_] = '\0';
  return true;
}

bool DataFileNameInEntry(std::string_view entry, SystemPath& name) {
  const bool endsInSlash = !entry.empty() && entry.back() == '/';
  return name.Assign(entry, endsInSlash ? "" : "/", kDataFileName);
}

bool FindDataFile(std::string_view pathVariable, SystemPath& name) {
  if (name.Assign(kDataFileName) && IsHit(name)) return true;
  if (pathVariable.empty()) return false;  // an unset or empty PATH has no entries
  for (std::size_t start = 0;;) {
    const std::size_t end = pathVariable.find(kPathSeparator, start);
    const std::string_view entry = pathVariable.substr(start, end - start);
    if (DataFileNameInEntry(entry, name) && IsHit(name)) return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

}  // namespace kestrun
