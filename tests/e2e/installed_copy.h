#pragma once
// Runs an installed copy of the program where nothing but its own location can lead it to a data
// file, and checks that it starts on that copy's data. Shared by the install and package tests.

#include <filesystem>
#include <string>

#include "tests/e2e/tmux_session.h"

namespace kestrun::e2e {

// The whole file, or empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);

// A shell command that runs `program` with only PATH=/usr/bin:/bin, TERM, LC_ALL=C.UTF-8, and
// HOME, XDG_DATA_HOME and XDG_DATA_DIRS naming empty directories made under `scratch`.
std::string IsolatedProgramCommand(const std::filesystem::path& program, const std::filesystem::path& scratch);
// Options of a session working in an empty directory made under `scratch`.
TmuxSession::Options EmptyWorkingDirectory(const std::filesystem::path& scratch);

// The menu shows, the whole-database listing starts with the first listed description of `data`
// (the shipped data file's bytes), and Quit ends the program with status 0.
void ExpectMenuOnData(TmuxSession& session, const std::string& data);

}  // namespace kestrun::e2e
