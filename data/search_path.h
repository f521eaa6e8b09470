#pragma once
// Where the data file is looked for: the current directory and each entry of PATH; only when they
// have none, the XDG data directories and last the share/kestrun/ of the program's own prefix.

#include <array>
#include <cstddef>
#include <string_view>

namespace kestrun {

// The longest path the program opens, in bytes.
constexpr int kMaxPath = 4096;
constexpr std::string_view kDataFileName = "KESTRUN.DAT";

// A path as the system calls want it: NUL-terminated and never cut. A path that does not fit is
// refused rather than shortened into the name of some other file.
class SystemPath {
 public:
  constexpr SystemPath() : chars_{} {}
  // A path that is assigned before it is read: its 4 KiB are not cleared first, which a path
  // built on the stack on the way to the first frame can do without.
  struct Unfilled {};
  explicit SystemPath(Unfilled) { chars_[0] = '\0'; }

  // The concatenation of the parts; false (and unusable) when it is too long or holds a NUL.
  bool Assign(std::string_view first, std::string_view second = {}, std::string_view third = {});
  bool Append(std::string_view text);
  const char* CString() const { return chars_.data(); }
  std::string_view View() const { return std::string_view(chars_.data(), length_); }

 private:
  std::array<char, kMaxPath + 1> chars_;  // NUL-terminated at length_; past that as they were
  std::size_t length_ = 0;
};

// What the search reads from the process, taken once at start-up. An empty value stands for an
// unset variable (the XDG rules treat the two alike).
struct SearchEnvironment {
  std::string_view path;                                             // PATH
  std::string_view xdgDataHome;                                      // XDG_DATA_HOME
  std::string_view home;                                             // HOME, for XDG_DATA_HOME's default ~/.local/share
  std::string_view xdgDataDirs;                                      // XDG_DATA_DIRS
  std::string_view defaultDataDirs = "/usr/local/share:/usr/share";  // for an unset XDG_DATA_DIRS
  SystemPath programFile;  // the running program's file, for the last place; empty if unknown
  // Where set, the running program's file is read from /proc/self/exe only when the search comes
  // to the last place, in place of programFile: a new process's first look at /proc/self takes
  // tens of microseconds, and the data file is mostly found before.
  bool programFileFromProc = false;
};

// Fills `environment` from the variables, the program's file to be read from /proc when needed.
// The views point into the process's environment, which lives as long as the program.
void ReadSearchEnvironment(SearchEnvironment& environment);
// The running program as /proc/self/exe names it, links resolved; empty if unknown.
void ReadProgramFile(SystemPath& file);

// The name tried for one PATH entry: the entry as it stands, a '/' unless it ends in one, and
// KESTRUN.DAT. An empty entry stands for the root directory.
bool DataFileNameInEntry(std::string_view entry, SystemPath& name);
// The first hit, in this order: the bare name (the current directory); each ':'-separated entry of
// PATH; $XDG_DATA_HOME/kestrun/ (default $HOME/.local/share/kestrun/); each non-empty entry of
// $XDG_DATA_DIRS (default defaultDataDirs) + /kestrun/; share/kestrun/ in the parent
// of the program's directory. A hit is a name that exists and is not a directory; `name` then
// holds it as tried. The XDG directories count only when absolute, as their rules ask.
bool FindDataFile(const SearchEnvironment& environment, SystemPath& name);

}  // namespace kestrun
