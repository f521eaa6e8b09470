/*
 * Finds the data file by building one candidate name after another and asking the system about
 * each until one hits. FindDataFile sets the order of the places, and the helpers above it each
 * cover one kind of place. They all write into the caller's single SystemPath, so a hit leaves the
 * winning name there and a miss leaves whatever was tried last. ReadSearchEnvironment has to run
 * first when the search is to follow the process's variables.
 */
#include "data/search_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace kestrun {

namespace {

constexpr char kPathSeparator = ':';
constexpr std::string_view kDefaultDataHome = "/.local/share";        // under HOME
constexpr std::string_view kOwnDataDirectory = "/kestrun/";           // under a data directory
constexpr std::string_view kPrefixDataDirectory = "/share/kestrun/";  // under the program's prefix

// stat follows symbolic links, so a link to a file is a hit and a dangling one is not. Whether the
// file can be read is not tested.
bool IsHit(const SystemPath& name) {
  struct stat info {};
  return stat(name.CString(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// The root "/" becomes empty, so adding "/kestrun/" still gives a single leading slash.
std::string_view WithoutTrailingSlashes(std::string_view directory) {
  while (!directory.empty() && directory.back() == '/') directory.remove_suffix(1);
  return directory;
}

// `directory` + `below` + /kestrun/KESTRUN.DAT, for an absolute directory only.
bool FoundInDataDirectory(std::string_view directory, std::string_view below, SystemPath& name) {
  if (directory.empty() || directory.front() != '/') return false;
  return name.Assign(WithoutTrailingSlashes(directory), below) && name.Append(kOwnDataDirectory) &&
         name.Append(kDataFileName) && IsHit(name);
}

// Calls `tryEntry` with each ':'-separated entry of `list` in order until it returns true.
template <typename TryEntry>
bool AnyEntry(std::string_view list, TryEntry tryEntry) {
  for (std::size_t start = 0;;) {
    const std::size_t end = list.find(kPathSeparator, start);
    // For the last entry end is npos, and substr cuts the oversized count to what remains. The
    // list "a::b" gives "a", "" and "b".
    if (tryEntry(list.substr(start, end - start))) return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

bool FoundAlongPath(std::string_view pathVariable, SystemPath& name) {
  // Without this, AnyEntry would still make one call with an empty entry, which names a file in
  // the root directory.
  if (pathVariable.empty()) return false;  // an unset or empty PATH has no entries
  return AnyEntry(pathVariable,
                  [&](std::string_view entry) { return DataFileNameInEntry(entry, name) && IsHit(name); });
}

bool FoundInXdgDirectories(const SearchEnvironment& environment, SystemPath& name) {
  // A relative XDG_DATA_HOME falls through to the default under HOME, as an unset one does; an
  // absolute one without a hit does not.
  if (!environment.xdgDataHome.empty() && environment.xdgDataHome.front() == '/') {
    if (FoundInDataDirectory(environment.xdgDataHome, "", name)) return true;
  } else if (FoundInDataDirectory(environment.home, kDefaultDataHome, name)) {
    return true;
  }
  const std::string_view dirs = environment.xdgDataDirs.empty() ? environment.defaultDataDirs : environment.xdgDataDirs;
  return AnyEntry(dirs, [&](std::string_view entry) { return FoundInDataDirectory(entry, "", name); });
}

// share/kestrun/ beside the program's directory: /usr/bin/kestrun gives /usr/share/kestrun/. The
// program's name comes with its links resolved, so dropping the directory's last part is "..".
bool FoundBesideProgram(std::string_view programFile, SystemPath& name) {
  if (programFile.empty() || programFile.front() != '/') return false;
  // For a program directly in the root, directory is empty, rfind gives npos and prefix stays
  // empty too, so the name starts at /share.
  const std::string_view directory = programFile.substr(0, programFile.rfind('/'));
  const std::string_view prefix = directory.substr(0, directory.rfind('/'));  // empty for the root
  return name.Assign(prefix, kPrefixDataDirectory, kDataFileName) && IsHit(name);
}

}  // namespace

bool SystemPath::Assign(std::string_view first, std::string_view second, std::string_view third) {
  // The old text is dropped before the parts are read, so no part may be a view of this same path.
  length_ = 0;
  chars_[0] = '\0';
  return Append(first) && Append(second) && Append(third);
}

bool SystemPath::Append(std::string_view text) {
  // length_ never exceeds kMaxPath, so the subtraction cannot wrap; the array's extra byte is kept
  // for the NUL.
  if (text.size() > kMaxPath - length_) return false;
  for (char ch : text) {
    if (ch == '\0') return false;
    chars_[length_++] = ch;
  }
  chars_[length_] = '\0';
  return true;
}

void ReadSearchEnvironment(SearchEnvironment& environment) {
  const auto variable = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
  };
  environment.path = variable("PATH");
  environment.xdgDataHome = variable("XDG_DATA_HOME");
  environment.home = variable("HOME");
  environment.xdgDataDirs = variable("XDG_DATA_DIRS");
  environment.programFileFromProc = true;
}

void ReadProgramFile(SystemPath& file) {
  // readlink cuts a long target silently and adds no NUL. The one byte beyond kMaxPath makes a
  // target that is too long show up as a length of 4097, which is refused.
  std::array<char, kMaxPath + 1> link;  // read only as far as readlink fills it
  const ssize_t length = readlink("/proc/self/exe", link.data(), link.size());
  if (length <= 0 || length > kMaxPath || !file.Assign(std::string_view(link.data(), static_cast<std::size_t>(length))))
    file.Assign("");
}

bool DataFileNameInEntry(std::string_view entry, SystemPath& name) {
  const bool endsInSlash = !entry.empty() && entry.back() == '/';
  return name.Assign(entry, endsInSlash ? "" : "/", kDataFileName);
}

bool FindDataFile(const SearchEnvironment& environment, SystemPath& name) {
  if (name.Assign(kDataFileName) && IsHit(name)) return true;
  if (FoundAlongPath(environment.path, name) || FoundInXdgDirectories(environment, name)) return true;
  if (!environment.programFileFromProc) return FoundBesideProgram(environment.programFile.View(), name);
  SystemPath programFile{SystemPath::Unfilled{}};
  ReadProgramFile(programFile);
  return FoundBesideProgram(programFile.View(), name);
}

}  // namespace kestrun
