#include "app/main_menu.h"

#include <array>
#include <string_view>

#include "app/colour_scheme.h"
#include "app/listing_names.h"
#include "data/listing.h"
#include "screens/list_view.h"
#include "screens/option_bar.h"
#include "screens/text_helpers.h"

namespace kestrun {

namespace {
constexpr int kQuestionRow = 3;
constexpr int kFirstClearedRow = 4, kLastClearedRow = 25;
constexpr int kQuitOption = 6;
constexpr int kAnswerShownMs = 500;

struct MenuOption {
  std::string_view name;
  std::string_view help;
};

// The option number is the listing's ViewMode; the last option is Quit.
constexpr std::array<MenuOption, kQuitOption> kMenuOptions{{
    {kListingNames[0], "Numerical List of All Assigned Areacodes"},
    {kListingNames[1], "US Areacodes Sorted Numerically"},
    {kListingNames[2], "Display All Non-US Areacodes in North America"},
    {kListingNames[3], "Display All Foreign Country Dialing Codes"},
    {kListingNames[4], "Display Entire DataBase. You May Scan for ANYTHING!"},
    {"Quit", "Exit The Program"},
}};

void DrawMenuBackground(ProgramState& state) {
  for (int row = kFirstClearedRow; row <= kLastClearedRow; ++row) {
    state.console.MoveTo(1, row);
    state.console.ClearToEndOfLine();
  }
  WriteAt(state.console, state.scheme, "Pick an Option-- or Quit", 27, 12);
  WriteAt(state.console, state.scheme, "(Move Slidebar or Enter First Letter of Option Text)", 14, 13);
}

void FillOptions(ProgramState& state) {
  for (int i = 0; i < kQuitOption; ++i) {
    state.options[i].Name = kMenuOptions[i].name;
    state.options[i].Help = kMenuOptions[i].help;
  }
}
}  // namespace

void RunMainMenu(ProgramState& state) {
  ChooseColourScheme(state, kMenuRow);
  int last = 1;
  int choice = 0;
  do {
    DrawMenuBackground(state);
    FillOptions(state);
    choice = SelectOption(state.console, state.scheme, state.options, last, kQuitOption);
    last = choice;  // a function key (0) brings the next pass up on Quit
    if (choice >= AllAreaCodes && choice <= WholeDatabase) {
      RunListView(state.console, state.scheme, state.records, state.listing, state.listView, state.searchBox,
                  static_cast<ViewMode>(choice));
    }
  } while (choice < kQuitOption);

  state.console.MoveTo(1, kQuestionRow);
  state.console.ClearToEndOfLine();
  state.console.WriteText("Are You Sure You Want To Quit? (Y/N)");
  ConfirmQuit(state);
}

void ConfirmQuit(ProgramState& state) {
  state.flags.QuitConfirmed = false;
  // Each code counts alone: an extended key's 0 is refused, then its scan code is tested too.
  int key = 0;
  for (;;) {
    key = state.console.NextKey();
    if (key == 'N' || key == 'Y' || key == 'n' || key == 'y') break;
    ErrorBeep(state);
    // One beep for a burst: what was typed behind the refused key (and during its beep) goes.
    state.console.DiscardTypeAhead();
  }
  state.flags.QuitConfirmed = key == 'Y' || key == 'y';
  state.console.WriteText(state.flags.QuitConfirmed ? " Yes" : " No ");
  state.console.PauseMs(kAnswerShownMs);
}

void ErrorBeep(ProgramState& state) {
  state.console.StartTone(1300);
  state.console.PauseMs(35);
  state.console.StartTone(830);
  state.console.PauseMs(22);
  state.console.StopTone();
}

}  // namespace kestrun
