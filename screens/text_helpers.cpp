#include "screens/text_helpers.h"

#include "console/palette.h"
#include "console/upper_case.h"

namespace kestrun {

void WriteAt(Console& console, const ColourScheme& scheme, std::string_view text, int column, int row) {
  console.SetTextColour(palette::kYellow);
  console.MoveTo(column, row);
  console.WriteText(text.substr(0, ScreenText::Capacity));
  console.SetTextColour(scheme.TextFore);
}

ScreenText RepeatChar(char ch, int count) {
  ScreenText text;
  if (count > 0) text.AppendCopies(ch, static_cast<std::size_t>(count));
  return text;
}

ScreenText UpperText(std::string_view text) {
  ScreenText upper;
  for (char ch : text) upper.Append(UpperCase(ch));
  return upper;
}

}  // namespace kestrun
