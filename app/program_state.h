#pragma once
// The whole program's state, created once at start-up: each subsystem's own part, and the console
// they all draw on. Procedures of data/ and screens/ are handed only the parts they use. A test
// builds a fresh one over a scripted console backend.

#include "console/console.h"
#include "data/data_file.h"
#include "data/listing.h"
#include "data/record_store.h"
#include "screens/colour_scheme.h"
#include "screens/list_view.h"
#include "screens/option_bar.h"
#include "screens/search_box.h"

namespace kestrun {

// Command line and flags.
struct ProgramFlags {
  bool MonoMode = false;
  bool QuitConfirmed = false;
};

struct ProgramState {
  // Constant: the program's own state is complete before it starts (app/terminal_main.cpp).
  explicit constexpr ProgramState(ConsoleBackend& backend) : console(backend) {}

  Console console;

  // app/: the flags and the colour scheme (its type is the screens' own).
  ProgramFlags flags;
  ColourScheme scheme;

  // data/: where the data file is looked for, the record table, and the listing with its search.
  DataFileFields dataFile;
  RecordStore records;
  Listing listing;

  // screens/: the list position, the option bar's table and the search box's entry field, with
  // the colours each box puts back.
  ListViewState listView;
  OptionTable options{};
  SearchBoxState searchBox;
};

}  // namespace kestrun
