#include "screens/search_box.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "console/key_codes.h"
#include "console/palette.h"
#include "console/upper_case.h"

namespace kestrun {

namespace {

// The box's window on the screen: 24 columns by 9 rows inside the list view's frame. Rows 1 to 8
// are drawn; row 9 is left as it was.
constexpr int kLeft = 52, kTop = 10, kRight = 75, kBottom = 18;
constexpr int kBoxFore = palette::kBlack, kBoxBack = palette::kWhite;  // black on light grey (15 shows as 7)
// The extended key that closes the box without a search, as the list view's header promises.
constexpr std::array<int, 1> kCloseKeys = {keys::kF1};

struct BoxLine {
  int row;
  int column;
  std::string_view text;
};

// Rows 3 to 8, each first blanked across the box's width.
constexpr std::array<BoxLine, 6> kPrompt = {{
    {3, 1, "Input: AREACODE (NNN)"},
    {4, 4, "or  CountryCode"},
    {5, 4, "or  State Abbrev (XX)"},
    {6, 4, "or  Any Partial Text "},
    {7, 2, "(Upper/Lower Case OK)  "},
    {8, 4, "  \"ENTER\"  to exit   "},
}};

void DrawBox(Console& console) {
  console.MoveTo(1, 1);
  console.WriteBlanks(kSearchWidth);  // the entry field
  console.MoveTo(1, 2);
  for (int i = 0; i < kSearchWidth; ++i) console.WriteChar('^');
  for (const BoxLine& line : kPrompt) {
    console.MoveTo(1, line.row);
    console.WriteBlanks(kSearchWidth);
    console.MoveTo(line.column, line.row);
    console.WriteText(line.text);
  }
}

// Closing also blanks columns 1 to 23 of screen row 1 in the list colours: the window becomes
// columns 1 to 23 of rows 1 to 9, (1,25) lies outside it so the cursor stays at its top-left, and
// the line is cleared from there. The list view then writes the title over it again.
void BlankTitleRowStart(Console& console) {
  console.SetWindow(1, 1, 23, 9);
  console.MoveTo(1, kScreenRows);
  console.ClearToEndOfLine();
}

}  // namespace

bool RunSearchBox(Console& console, ColourScheme& scheme, SearchBoxState& box, Listing& listing) {
  box.InputBuffer.fill(' ');
  console.SetWindow(kLeft, kTop, kRight, kBottom);
  box.SearchBoxColours = SaveTextColours(scheme);
  scheme.TextBack = kListBack;
  scheme.TextFore = kListFore;
  console.SetBackColour(kBoxBack);
  console.SetTextColour(kBoxFore);
  DrawBox(console);

  console.SetCursorVisible(true);
  console.MoveTo(1, 1);
  const bool searched = ReadSearchText(console, box);
  if (searched) {
    listing.SearchLength = TrimmedLength(box);
    listing.SearchText.Assign(std::string_view(box.InputBuffer.data(), static_cast<std::size_t>(listing.SearchLength)));
  }
  console.SetCursorVisible(false);

  RestoreTextColours(console, scheme, box.SearchBoxColours);
  console.ClearWindow();
  BlankTitleRowStart(console);
  return searched;
}

bool ReadSearchText(Console& console, SearchBoxState& box) {
  // The line editor refuses keys past the field's width, so the echo stays on the field's row.
  std::array<char, kSearchWidth> line{};
  const TypedLine typed = console.ReadTypedLine(line.data(), kSearchWidth, kCloseKeys);
  std::transform(line.begin(), line.begin() + typed.length, box.InputBuffer.begin(), UpperCase);
  return !typed.endedByExtendedKey;
}

int TrimmedLength(const SearchBoxState& box) {
  for (int position = kSearchWidth; position > 1; --position)
    if (box.InputBuffer[static_cast<std::size_t>(position - 1)] != ' ') return position;
  return 1;
}

}  // namespace kestrun
