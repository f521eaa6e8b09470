// The fatal-error box and the codes of the faults that lead to it.
#include "app/fatal_error_box.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/fault_codes.h"
#include "testing/scripted_backend.h"

namespace kestrun {
namespace {

class FatalErrorBoxTest : public ::testing::Test {
 protected:
  ScriptedBackend backend;
  std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>(backend);
  const Screen& screen() { return state->console.GetScreen(); }
  std::string BoxRow(int row) { return RowText(screen(), 9 + row, 23, 59); }
};

TEST_F(FatalErrorBoxTest, DrawsTheRedBoxWaitsASecondAndLeavesTheCursorOnRow24) {
  state->scheme.TextBack = 9;
  state->console.SetTextColour(15);
  FatalErrorBox(*state, 2);
  EXPECT_EQ(BoxRow(1), "╔" + std::string() + "══════════════════════════════════╗ ");
  EXPECT_EQ(BoxRow(2), "║      UNRECOVERABLE  ERROR!       ║ ");
  EXPECT_EQ(BoxRow(3), "║      REQUIRED DATA MISSING       ║ ");
  EXPECT_EQ(BoxRow(4), "║        PROGRAM ABORTING          ║ ");
  EXPECT_EQ(BoxRow(5), "╚══════════════════════════════════╝ ");
  for (int row = 10; row <= 14; ++row) {
    EXPECT_EQ(RowBackground(screen(), row).substr(22, 37), std::string(37, '4')) << row;
    EXPECT_EQ(RowForeground(screen(), row).substr(22, 37), std::string(37, 'F')) << row;
  }
  EXPECT_EQ(RowText(screen(), 9), std::string(80, ' '));
  EXPECT_EQ(backend.ClockMs(), 1000);
  EXPECT_EQ(backend.Presented().At(30, 12).code, 'R');  // shown before the pause
  EXPECT_EQ(screen().cursorColumn, 1);
  EXPECT_EQ(screen().cursorRow, 24);
  EXPECT_EQ(Attribute::Back(state->console.CurrentAttribute()), 1);  // TextBack 9 shows as blue
}

TEST_F(FatalErrorBoxTest, NamesTheKnownCodesInWords) {
  struct Case {
    int code;
    const char* row3;
  } cases[] = {
      {4, "║       TOO MANY OPEN FILES        ║ "},  {5, "║           DISK IS FULL           ║ "},
      {6, "║       INVALID FILE HANDLE        ║ "},  {101, "║           DISK IS FULL           ║ "},
      {150, "║      DISK WRITE PROTECTED        ║ "}, {159, "║      PRINTER OUT OF PAPER        ║ "},
      {160, "║      PROBABLE PRINTER ERR        ║ "}, {3, "║                                  ║ "},
      {202, "║                                  ║ "}, {100, "║                                  ║ "},
  };
  for (const Case& c : cases) {
    FatalErrorBox(*state, c.code);
    EXPECT_EQ(BoxRow(3), c.row3) << c.code;
    EXPECT_EQ(BoxRow(2), "║      UNRECOVERABLE  ERROR!       ║ ") << c.code;
  }
}

TEST_F(FatalErrorBoxTest, CodeZeroShowsNothing) {
  FatalErrorBox(*state, 0);
  EXPECT_EQ(BoxRow(1), std::string(37, ' '));
  EXPECT_EQ(backend.ClockMs(), 0);
}

TEST(FaultCodeTest, EachFaultSignalHasItsCode) {
  const std::uintptr_t topAddress = 0x7ffd00000000;
  const unsigned long limit = 8UL << 20;
  const void* top = reinterpret_cast<const void*>(topAddress);
  const void* justBelowTheStack = reinterpret_cast<const void*>(topAddress - limit - 100);
  EXPECT_EQ(FaultCodeForSignal(SIGFPE, nullptr, top, limit), kDivisionByZero);
  EXPECT_EQ(FaultCodeForSignal(SIGILL, nullptr, top, limit), kIllegalInstruction);
  EXPECT_EQ(FaultCodeForSignal(SIGABRT, nullptr, top, limit), kAborted);
  EXPECT_EQ(FaultCodeForSignal(SIGBUS, nullptr, top, limit), kInvalidMemoryAccess);
  EXPECT_EQ(FaultCodeForSignal(SIGSEGV, nullptr, top, limit), kInvalidMemoryAccess);
  EXPECT_EQ(FaultCodeForSignal(SIGSEGV, justBelowTheStack, top, limit), kStackOverflow);
}

}  // namespace
}  // namespace kestrun
