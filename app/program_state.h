#pragma once
// The whole program's state, created once at start-up and passed to every procedure. A test builds
// a fresh one over a scripted console backend.

#include <array>
#include <string_view>

#include "console/console.h"
#include "console/fixed_text.h"
#include "data/area_record.h"
#include "data/search_path.h"

namespace kestrun {

constexpr int kMaxOptions = 6;
constexpr int kSearchWidth = 24;

// TextFore and TextBack as a box found them when it opened; put back when it closes.
struct SavedColours {
  int Fore = 15;
  int Back = 9;
};

struct OptionEntry {
  FixedText<12> Name;  // its first character is the option's hot key
  FixedText<79> Help;
};

struct ProgramState {
  explicit ProgramState(ConsoleBackend& backend) : console(backend) {}

  Console console;

  // Command line and flags.
  bool MonoMode = false;
  bool QuitConfirmed = false;

  // The colour scheme.
  int TextFore = 15;
  int TextBack = 9;
  int HighlightFore = 1;
  int HighlightBack = 15;
  int MenuRow = 2;

  // Where the data file is looked for and found. `DataPath` is what the missing-file box shows;
  // `DataFilePath` is the whole path that is opened.
  SearchEnvironment DataSearch;  // PATH, the XDG variables and the program's own path
  FixedText<38> DataPath;
  FixedText<kMaxPath> DataFilePath;
  int DataFile = -1;  // open file descriptor between OpenDataFile and LoadRecords

  // The record table, filled once at start-up.
  std::array<AreaRecord, kMaxRecords> RecordTable{};
  int RecordCount = 0;

  // The listing a list view shows, and the search that built it.
  std::array<AreaRecord, kMaxRecords> ResultList{};
  int ResultCount = 0;
  FixedText<kSearchWidth> SearchText;
  int SearchLength = 0;
  int ListPosition = 1;
  SavedColours ListViewColours;  // the menu's colours, put back when the view closes

  // The option bar's table, filled by its caller before each selection.
  std::array<OptionEntry, kMaxOptions> Options{};

  // The search box's entry field, and the list view's colours that the box puts back.
  std::array<char, kSearchWidth> InputBuffer{};
  SavedColours SearchBoxColours;
};

}  // namespace kestrun
