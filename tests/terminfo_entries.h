#pragma once
// The compiled terminfo entries tests run over: every copy under tests/terminfo, and the system's
// own of the terminals most used, where it has them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "console/terminfo_file.h"

namespace kestrun::testing {

struct NamedEntry {
  std::string name;  // with " (system)" for the system's copy
  TerminalCapabilities capabilities;
};

inline std::vector<NamedEntry> TerminfoEntries() {
  std::vector<NamedEntry> entries;
  const std::string fixtures = std::string(KESTRUN_SOURCE_DIR) + "/tests/terminfo";
  std::vector<std::string> names;
  for (const auto& file : std::filesystem::recursive_directory_iterator(fixtures))
    if (file.is_regular_file()) names.push_back(file.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    NamedEntry entry{name, {}};
    EXPECT_TRUE(LoadTerminalCapabilities(name.c_str(), {fixtures.c_str(), nullptr, nullptr, false}, entry.capabilities))
        << name;
    entries.push_back(entry);
  }
  for (const char* name : {"xterm-256color", "screen-256color", "tmux-256color", "linux", "vt220"}) {
    NamedEntry entry{std::string(name) + " (system)", {}};
    if (LoadTerminalCapabilities(name, {nullptr, nullptr, nullptr, true}, entry.capabilities)) entries.push_back(entry);
  }
  return entries;
}

}  // namespace kestrun::testing
