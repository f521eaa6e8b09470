#include "console/terminfo_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "console/byte_buffer.h"

namespace kestrun {

namespace {

constexpr std::size_t kMaxNameBytes = 64;
constexpr std::size_t kMaxPathBytes = 4096;
constexpr const char* kSystemDirectories[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};

bool Plausible(std::string_view term) {
  return !term.empty() && term.size() <= kMaxNameBytes && term.find('/') == std::string_view::npos && term[0] != '.';
}

std::size_t ReadFile(const char* path, char* buffer, std::size_t capacity) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::size_t length = 0;
  while (length < capacity) {
    const ssize_t count = read(fd, buffer + length, capacity - length);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    length += static_cast<std::size_t>(count);
  }
  close(fd);
  return length;
}

// Tries both layouts under `directory` (`suffix` appended to it, for ~/.terminfo).
std::size_t ReadFrom(std::string_view directory, std::string_view suffix, std::string_view term, char* buffer,
                     std::size_t capacity) {
  if (directory.empty()) return 0;
  constexpr char kHex[] = "0123456789abcdef";
  const auto first = static_cast<unsigned char>(term[0]);
  const char hex[2] = {kHex[first >> 4], kHex[first & 15]};
  for (std::string_view letter : {std::string_view(term.data(), 1), std::string_view(hex, 2)}) {
    ByteBuffer<kMaxPathBytes> path;
    path.Put(directory);
    path.Put(suffix);
    path.Put('/');
    path.Put(letter);
    path.Put('/');
    path.Put(term);
    path.Put('\0');
    if (path.Overflowed()) return 0;
    const std::size_t length = ReadFile(path.View().data(), buffer, capacity);
    if (length > 0) return length;
  }
  return 0;
}

}  // namespace

TerminfoPlaces EnvironmentTerminfoPlaces() {
  return TerminfoPlaces{std::getenv("TERMINFO"), std::getenv("HOME"), std::getenv("TERMINFO_DIRS"), true};
}

std::size_t ReadTerminfoEntry(const char* termName, const TerminfoPlaces& places, char* buffer, std::size_t capacity) {
  if (termName == nullptr || !Plausible(termName)) return 0;
  const std::string_view term(termName);
  std::size_t length = 0;
  if (places.terminfo != nullptr) length = ReadFrom(places.terminfo, "", term, buffer, capacity);
  if (length == 0 && places.home != nullptr) length = ReadFrom(places.home, "/.terminfo", term, buffer, capacity);
  if (length == 0 && places.terminfoDirs != nullptr) {
    std::string_view dirs(places.terminfoDirs);
    while (length == 0) {
      const std::size_t colon = dirs.find(':');
      const std::string_view dir = dirs.substr(0, colon);
      length = ReadFrom(dir.empty() ? std::string_view("/usr/share/terminfo") : dir, "", term, buffer, capacity);
      if (colon == std::string_view::npos) break;
      dirs.remove_prefix(colon + 1);
    }
  }
  if (places.systemDirectories)
    for (const char* directory : kSystemDirectories)
      if (length == 0) length = ReadFrom(directory, "", term, buffer, capacity);
  return length;
}

bool LoadTerminalCapabilities(const char* term, const TerminfoPlaces& places, TerminalCapabilities& capabilities) {
  char entry[kMaxTerminfoBytes];
  const std::size_t length = ReadTerminfoEntry(term, places, entry, sizeof entry);
  if (length == 0) {
    capabilities = TerminalCapabilities{};
    return false;
  }
  return ParseTerminfo(std::string_view(entry, length), capabilities);
}

}  // namespace kestrun
