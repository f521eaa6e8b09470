#include "app/program.h"

#include <new>
#include <stdexcept>

#include "app/clear_main_screen.h"
#include "app/colour_scheme.h"
#include "app/fatal_error_box.h"
#include "app/fatal_signals.h"
#include "app/main_menu.h"
#include "app/test_fault.h"
#include "app/title_text.h"
#include "console/program_exit.h"
#include "data/data_file.h"
#include "screens/text_helpers.h"

namespace kestrun {

void StartUp(ProgramState& state, const CommandLine& commandLine) {
  state.console.SetBreakChecking(false);
  state.MonoMode = commandLine.mono;
  if (state.MonoMode) {
    SetColourScheme(state, 15, 0, 0, 15, state.MenuRow);
  } else {
    SetColourScheme(state, 15, 9, 1, 15, state.MenuRow);
  }
  LocateDataFile(state, commandLine.dataPath);
  OpenDataFile(state);
  ClearMainScreen(state);
  WriteAt(state, TitleText, kTitleColumn, 1);
  LoadRecords(state);
}

void Shutdown(ProgramState& state) {
  ClearMainScreen(state);
  state.console.SetCursorVisible(true);
  // An ordinary end never shows the error box.
  RemoveFatalSignalHandlers();
}

int RunProgram(ProgramState& state, const CommandLine& commandLine) {
  // Every failure that escapes the procedures below ends here, in the fatal-error box.
  int code = 0;
  try {
    StartUp(state, commandLine);
    TriggerTestFaultIfAsked();
    while (!state.QuitConfirmed) RunMainMenu(state);
    Shutdown(state);
    return 0;
  } catch (const ProgramExit& exit) {
    return exit.status;
  } catch (const FatalError& error) {
    code = error.code;
  } catch (const std::bad_alloc&) {
    code = kOutOfMemory;
  } catch (const std::logic_error&) {
    code = kValueOutOfRange;
  } catch (...) {
    code = kUnexpectedException;
  }
  FatalErrorBox(state, code);
  return code;
}

}  // namespace kestrun
