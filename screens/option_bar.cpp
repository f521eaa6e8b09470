#include "screens/option_bar.h"

#include <algorithm>

namespace kestrun {

namespace {
constexpr int kEnter = 13, kEscape = 27, kExtended = 0;
constexpr int kF1 = 59, kF10 = 68, kHome = 71, kLeft = 75, kRight = 77, kEnd = 79;
constexpr int kOptionWidth = 13;  // a blank, then the name padded to 12

int NameColumn(int option) { return kOptionWidth * option - 11; }

void UseNormalColours(ProgramState& state) {
  state.console.SetTextColour(state.TextFore);
  state.console.SetBackColour(state.TextBack);
}

void UseHighlightColours(ProgramState& state) {
  state.console.SetTextColour(state.HighlightFore);
  state.console.SetBackColour(state.HighlightBack);
}

const OptionEntry& Option(const ProgramState& state, int option) { return state.Options[option - 1]; }

void WriteName(ProgramState& state, int option) {
  state.console.MoveTo(NameColumn(option), state.MenuRow);
  state.console.WriteText(Option(state, option).Name);
}

void ClearHelpLine(ProgramState& state) {
  state.console.MoveTo(1, state.MenuRow + 1);
  state.console.ClearToEndOfLine();
}

void DrawBar(ProgramState& state, int count) {
  state.console.MoveTo(1, state.MenuRow);
  state.console.ClearToEndOfLine();
  for (int option = 1; option <= count; ++option) {
    const auto& name = Option(state, option).Name;
    state.console.WriteBlanks(1);
    state.console.WriteText(name);
    state.console.WriteBlanks(static_cast<int>(name.Capacity - name.Length()));
  }
}

bool IsHotKey(int key) { return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'); }

// The first option whose stored name starts with `key`, or 0. Names are compared as stored, so a
// name starting with a lower-case letter cannot be reached by its letter.
int OptionForHotKey(const ProgramState& state, int count, int key) {
  for (int option = 1; option <= count; ++option) {
    const auto& name = Option(state, option).Name;
    if (!name.Empty() && static_cast<unsigned char>(name[0]) == key) return option;
  }
  return 0;
}

int UpperKey(int key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }
}  // namespace

int SelectOption(ProgramState& state, int initial, int count) {
  count = std::min(count, kMaxOptions);
  if (count < 1) return 0;

  state.console.SetCursorVisible(false);
  UseNormalColours(state);
  DrawBar(state, count);

  int n = initial;
  for (;;) {
    if (n > count) n = 1;
    if (n < 1) n = count;
    ClearHelpLine(state);
    state.console.WriteText(Option(state, n).Help);
    UseHighlightColours(state);
    WriteName(state, n);
    UseNormalColours(state);

    const int key = UpperKey(state.console.NextKey());
    if (key == kEscape) return count;  // the highlight stays where it was
    if (key == kEnter) {
      WriteName(state, n);
      return n;
    }
    if (IsHotKey(key)) {
      const int match = OptionForHotKey(state, count, key);
      if (match == 0) continue;
      WriteName(state, n);
      ClearHelpLine(state);
      state.console.WriteText(Option(state, match).Help);
      return match;
    }
    if (key != kExtended) continue;

    const int scan = state.console.NextKey();
    WriteName(state, n);  // other extended keys leave it plain until the next pass draws it again
    if (scan >= kF1 && scan <= kF10) return 0;
    if (scan == kLeft) --n;
    if (scan == kRight) ++n;
    if (scan == kHome) n = 1;
    if (scan == kEnd) n = count;
  }
}

}  // namespace kestrun
