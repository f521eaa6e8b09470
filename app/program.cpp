#include "app/program.h"

#include <new>
#include <stdexcept>

#include "app/colour_scheme.h"
#include "app/fatal_error_box.h"
#include "app/fatal_signals.h"
#include "app/main_menu.h"
#include "console/clear_main_screen.h"
#include "console/program_exit.h"
#include "data/data_file.h"
#include "screens/text_helpers.h"
#include "screens/title_text.h"

namespace kestrun {

void StartUp(ProgramState& state, const CommandLine& commandLine) {
  state.console.SetBreakChecking(false);
  state.flags.MonoMode = commandLine.mono;
  ChooseColourScheme(state, state.scheme.MenuRow);
  const DataFilePath path = LocateDataFile(state.console, state.dataFile, commandLine.dataPath);
  const int dataFile = OpenDataFile(state.console, state.flags.MonoMode, state.dataFile, path);
  ClearMainScreen(state.console, state.flags.MonoMode);
  WriteAt(state.console, state.scheme, TitleText, kTitleColumn, 1);
  LoadRecords(state.records, dataFile);
}

void Shutdown(ProgramState& state) {
  ClearMainScreen(state.console, state.flags.MonoMode);
  state.console.SetCursorVisible(true);
  // An ordinary end never shows the error box.
  RemoveFatalSignalHandlers();
}

int RunProgram(ProgramState& state, const CommandLine& commandLine) {
  // Every failure that escapes the procedures below ends here, in the fatal-error box.
  int code = 0;
  try {
    StartUp(state, commandLine);
    while (!state.flags.QuitConfirmed) RunMainMenu(state);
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
