#include "screens/option_bar.h"

#include <algorithm>

#include "console/key_codes.h"
#include "console/upper_case.h"

namespace kestrun {

namespace {
using keys::kEnter, keys::kEscape, keys::kExtended, keys::kF1, keys::kF10, keys::kHome, keys::kLeft, keys::kRight,
    keys::kEnd;
constexpr int kOptionWidth = 13;  // a blank, then the name padded to 12

int NameColumn(int option) { return kOptionWidth * option - 11; }

// What one selection draws with and on.
struct Bar {
  Console& console;
  const ColourScheme& scheme;
  const OptionTable& options;
};

void UseNormalColours(const Bar& bar) {
  bar.console.SetTextColour(bar.scheme.TextFore);
  bar.console.SetBackColour(bar.scheme.TextBack);
}

void UseHighlightColours(const Bar& bar) {
  bar.console.SetTextColour(bar.scheme.HighlightFore);
  bar.console.SetBackColour(bar.scheme.HighlightBack);
}

const OptionEntry& Option(const Bar& bar, int option) { return bar.options[option - 1]; }

void WriteName(const Bar& bar, int option) {
  bar.console.MoveTo(NameColumn(option), bar.scheme.MenuRow);
  bar.console.WriteText(Option(bar, option).Name);
}

void ClearHelpLine(const Bar& bar) {
  bar.console.MoveTo(1, bar.scheme.MenuRow + 1);
  bar.console.ClearToEndOfLine();
}

void DrawBar(const Bar& bar, int count) {
  bar.console.MoveTo(1, bar.scheme.MenuRow);
  bar.console.ClearToEndOfLine();
  for (int option = 1; option <= count; ++option) {
    const auto& name = Option(bar, option).Name;
    bar.console.WriteBlanks(1);
    bar.console.WriteText(name);
    bar.console.WriteBlanks(static_cast<int>(name.Capacity - name.Length()));
  }
}

bool IsHotKey(int key) { return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'); }

// The first option whose stored name starts with `key`, or 0. Names are compared as stored, so a
// name starting with a lower-case letter cannot be reached by its letter.
int OptionForHotKey(const Bar& bar, int count, int key) {
  for (int option = 1; option <= count; ++option) {
    const auto& name = Option(bar, option).Name;
    if (!name.Empty() && static_cast<unsigned char>(name[0]) == key) return option;
  }
  return 0;
}
}  // namespace

int SelectOption(Console& console, const ColourScheme& scheme, const OptionTable& options, int initial, int count) {
  count = std::min(count, kMaxOptions);
  if (count < 1) return 0;
  const Bar bar{console, scheme, options};

  console.SetCursorVisible(false);
  UseNormalColours(bar);
  DrawBar(bar, count);

  int n = initial;
  for (;;) {
    if (n > count) n = 1;
    if (n < 1) n = count;
    ClearHelpLine(bar);
    console.WriteText(Option(bar, n).Help);
    UseHighlightColours(bar);
    WriteName(bar, n);
    UseNormalColours(bar);

    const int key = UpperCaseCode(console.NextKey());
    if (key == kEscape) return count;  // the highlight stays where it was
    if (key == kEnter) {
      WriteName(bar, n);
      return n;
    }
    if (IsHotKey(key)) {
      const int match = OptionForHotKey(bar, count, key);
      if (match == 0) continue;
      WriteName(bar, n);
      ClearHelpLine(bar);
      console.WriteText(Option(bar, match).Help);
      return match;
    }
    if (key != kExtended) continue;

    const int scan = console.NextKey();
    WriteName(bar, n);  // other extended keys leave it plain until the next pass draws it again
    if (scan >= kF1 && scan <= kF10) return 0;
    if (scan == kLeft) --n;
    if (scan == kRight) ++n;
    if (scan == kHome) n = 1;
    if (scan == kEnd) n = count;
  }
}

}  // namespace kestrun
