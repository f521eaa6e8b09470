#include "screens/list_view.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "app/title_text.h"
#include "console/frame_row.h"
#include "screens/search_box.h"
#include "screens/text_helpers.h"

namespace kestrun {

namespace {

// The view's window on the screen, and the rows inside it.
constexpr int kLeft = 2, kTop = 4, kRight = 78, kBottom = 24;
constexpr int kFrameRows = 21;
constexpr int kInnerWidth = 74;  // between the two vertical frame lines
constexpr int kHeaderRow = 2, kRuleRow = 3, kFirstEntryRow = 4, kFooterRow = 20;
constexpr int kPageRows = 16;
constexpr int kEntryColumn = 5;
constexpr int kListFore = 15, kListBack = 0;

// Code page 437 line drawing.
constexpr std::uint8_t kVertical = 179, kHorizontal = 205, kRule = 196;
constexpr std::uint8_t kTopLeft = 213, kTopRight = 184, kBottomLeft = 212, kBottomRight = 190;
constexpr char kMarkerArrow = 26;

// Key codes as NextKey gives them; each code acts alone, so ';' acts as F1, 'P' as Down.
constexpr int kEscape = 27, kF1 = 59, kHome = 71, kUp = 72, kPgUp = 73, kLeftKey = 75, kRightKey = 77,
              kEnd = 79, kDown = 80, kPgDn = 81;

// A whole entry row: marker 2, Code 3, 3 blanks, State 2, 2 blanks, Description 32, 23 blanks.
constexpr std::size_t kEntryRowWidth = 67;

constexpr std::array<std::string_view, 5> kHeaders = {
    "AREA  LOC |---------DESCRIPTION----------|",
    "AREA  ST  |--STATE or PORTION OF STATE---|",
    "AREA  LOC |----NON-U.S.  LOCATION -------|",
    "CODE      |------- COUNTRY NAME ---------|",
    "CODE  LOC |-------CITY NAME--------------|",
};

std::string_view HeaderFor(ViewMode mode) {
  const int index = static_cast<int>(mode) - 1;
  return index >= 0 && index < static_cast<int>(kHeaders.size()) ? kHeaders[static_cast<std::size_t>(index)]
                                                                 : std::string_view{};
}

// After the search box closed without a search: the title and the view's window come back, and
// the page it covered is shown again from the listing as it was.
void ShowPageAgain(ProgramState& state) {
  Console& console = state.console;
  console.SetWindow(1, 1, kScreenColumns, kScreenRows);
  WriteAt(state, TitleText, kTitleColumn, 1);
  console.SetWindow(kLeft, kTop, kRight, kBottom);
  state.ListPosition -= kPageRows;  // the page just shown; the next page shown wraps it into range
}

void BuildScreen(ProgramState& state, ViewMode mode) {
  DrawListFrame(state);
  WriteAt(state, HeaderFor(mode), 7, kHeaderRow);
  WriteAt(state, "F1: TOGGLES SEARCH WINDOW!", 50, kHeaderRow);
  state.console.MoveTo(2, kRuleRow);
  state.console.WriteText(RepeatChar(static_cast<char>(kRule), kInnerWidth));
  WriteAt(state, "Scroll via PgUp/PgDn/HOME/END/Arrows - <ESC> To EXIT", 12, kFooterRow);
  BuildListing(state, mode);
  state.ListPosition = 1;
}

// The row for one entry, with the display markers applied: "YY" hides the state, "ZZ" (a
// continuation line) hides code and state. The entry itself is left as it is.
ScreenText EntryRow(const AreaRecord& entry, bool first) {
  const bool continuation = entry.State == "ZZ";
  const bool hideState = continuation || entry.State == "YY";
  ScreenText row;
  row.Append(first ? kMarkerArrow : ' ');
  row.Append(' ');
  row.Append(continuation ? std::string_view("   ") : entry.Code.View());
  row.Append("   ");
  row.Append(hideState ? std::string_view("  ") : entry.State.View());
  row.Append("  ");
  row.Append(entry.Description);
  row.Append(RepeatChar(' ', 23));
  // A record with short fields gives a shorter row; blank the rest so that nothing of the entry
  // shown there before stays beside this one.
  while (row.Length() < kEntryRowWidth) row.Append(' ');
  return row;
}

// Shows sixteen entries from ListPosition on, wrapping around the listing; ListPosition ends one
// past the last entry shown.
void ShowPage(ProgramState& state) {
  if (state.ResultCount < 1) return;  // a built listing always holds at least 16 entries
  for (int row = 1; row <= kPageRows; ++row) {
    while (state.ListPosition < 1) state.ListPosition += state.ResultCount;
    if (state.ListPosition > state.ResultCount) state.ListPosition = 1;
    state.console.MoveTo(kEntryColumn, kFirstEntryRow - 1 + row);
    const AreaRecord& entry = state.ResultList[static_cast<std::size_t>(state.ListPosition - 1)];
    state.console.WriteText(EntryRow(entry, state.ListPosition == 1));
    ++state.ListPosition;
  }
}

// Moves ListPosition for `key`, counting from one past the page just shown.
void MoveForKey(ProgramState& state, int key) {
  switch (key) {
    case kF1:
    case kPgDn:
    case kRightKey:
      break;  // F1 rebuilds the view; PgDn and Right go on to the next page
    case kHome:
      state.ListPosition = 1;
      break;
    case kUp:
      state.ListPosition -= kPageRows + 1;
      break;
    case kPgUp:
    case kLeftKey:
      state.ListPosition -= 2 * kPageRows;
      break;
    case kEnd:
      state.ListPosition = state.ResultCount;
      break;
    case kDown:
      state.ListPosition -= kPageRows - 1;
      break;
    default:
      state.ListPosition -= kPageRows;  // the same page again
  }
}

}  // namespace

void RunListView(ProgramState& state, ViewMode mode) {
  state.ListPosition = 1;
  state.SearchLength = 0;
  state.ListViewColours = SavedColours{state.TextFore, state.TextBack};
  BuildScreen(state, mode);
  for (;;) {
    ShowPage(state);
    const int key = state.console.NextKey();
    MoveForKey(state, key);
    if (key == kEscape) {
      CloseListView(state);
      return;
    }
    if (key != kF1) continue;
    if (RunSearchBox(state)) {
      BuildScreen(state, mode);
    } else {
      ShowPageAgain(state);
    }
  }
}

void DrawListFrame(ProgramState& state) {
  Console& console = state.console;
  console.SetWindow(1, 1, kScreenColumns, kScreenRows);
  WriteAt(state, TitleText, kTitleColumn, 1);
  console.SetWindow(kLeft, kTop, kRight, kBottom);
  state.TextBack = kListBack;
  state.TextFore = kListFore;
  console.SetBackColour(kListBack);
  console.SetTextColour(kListFore);
  for (int row = 1; row <= kFrameRows; ++row) WriteFrameRow(console, row, kVertical, ' ', kInnerWidth, kVertical);
  WriteFrameRow(console, 1, kTopLeft, kHorizontal, kInnerWidth, kTopRight);
  WriteFrameRow(console, kFrameRows, kBottomLeft, kHorizontal, kInnerWidth, kBottomRight);
}

void CloseListView(ProgramState& state) {
  Console& console = state.console;
  state.TextFore = state.ListViewColours.Fore;
  state.TextBack = state.ListViewColours.Back;
  console.SetTextColour(state.TextFore);
  console.SetBackColour(state.TextBack);
  console.ClearWindow();
  console.SetWindow(1, 1, kScreenColumns, kScreenRows);
  console.MoveTo(1, kScreenRows);
  console.ClearToEndOfLine();
}

}  // namespace kestrun
