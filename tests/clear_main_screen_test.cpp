// The program's blank screen in both colour schemes.
#include "console/clear_main_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/program_state.h"
#include "testing/scripted_backend.h"

namespace kestrun {
namespace {

TEST(ClearMainScreenTest, BlanksEveryRowWhiteOnTheSchemeBackgroundAndHidesTheCursor) {
  for (bool mono : {false, true}) {
    ScriptedBackend backend;
    auto state = std::make_unique<ProgramState>(backend);
    state->flags.MonoMode = mono;
    state->console.SetBackColour(4);
    state->console.WriteText("left over");
    state->console.MoveTo(1, 25);
    state->console.WriteText("bottom row");
    state->console.MoveTo(40, 10);
    ClearMainScreen(state->console, state->flags.MonoMode);
    const Screen& screen = state->console.GetScreen();
    for (int row = 1; row <= kScreenRows; ++row) {
      EXPECT_EQ(RowText(screen, row), std::string(80, ' ')) << row;
      EXPECT_EQ(RowForeground(screen, row), std::string(80, 'F')) << row;
      EXPECT_EQ(RowBackground(screen, row), std::string(80, mono ? '0' : '1')) << row;
    }
    EXPECT_EQ(state->console.CursorColumn(), 1);
    EXPECT_EQ(state->console.CursorRow(), 25);
    EXPECT_FALSE(screen.cursorVisible);
  }
}

}  // namespace
}  // namespace kestrun
