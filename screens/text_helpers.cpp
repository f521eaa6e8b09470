#include "screens/text_helpers.h"

#include "console/upper_case.h"

namespace kestrun {

namespace {
constexpr int kYellow = 14;
}

void WriteAt(ProgramState& state, std::string_view text, int column, int row) {
  state.console.SetTextColour(kYellow);
  state.console.MoveTo(column, row);
  state.console.WriteText(text.substr(0, ScreenText::Capacity));
  state.console.SetTextColour(state.TextFore);
}

ScreenText RepeatChar(char ch, int count) {
  ScreenText text;
  for (int i = 0; i < count && i < static_cast<int>(ScreenText::Capacity); ++i) text.Append(ch);
  return text;
}

ScreenText UpperText(std::string_view text) {
  ScreenText upper;
  for (char ch : text) upper.Append(UpperCase(ch));
  return upper;
}

}  // namespace kestrun
