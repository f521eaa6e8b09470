#include "screens/list_view.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/box_glyphs.h"
#include "console/byte_words.h"
#include "console/frame_row.h"
#include "console/key_codes.h"
#include "screens/text_helpers.h"
#include "screens/title_text.h"

namespace kestrun {

namespace {

// The view's window on the screen, and the rows inside it.
constexpr int kLeft = 2, kTop = 4, kRight = 78, kBottom = 24;
constexpr int kFrameRows = 21;
constexpr int kInnerWidth = 74;  // between the two vertical frame lines
constexpr int kHeaderRow = 2, kRuleRow = 3, kFirstEntryRow = 4, kFooterRow = 20;
constexpr int kPageRows = 16;
constexpr int kEntryColumn = 5;
constexpr char kMarkerArrow = static_cast<char>(glyph::kRightArrow);

// Each code acts alone, so ';' acts as F1, 'P' as Down.
using keys::kEscape, keys::kF1, keys::kHome, keys::kUp, keys::kPgUp, keys::kEnd, keys::kDown, keys::kPgDn;
constexpr int kLeftKey = keys::kLeft, kRightKey = keys::kRight;  // kLeft and kRight are the window's

// A whole entry row: marker 2, Code 3, 3 blanks, State 2, 2 blanks, Description 32, 23 blanks.
// Fields are at most that wide, so the blanks after them always make up this width.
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
void ShowPageAgain(Console& console, ColourScheme& scheme, ListViewState& view) {
  console.SetWindow(1, 1, kScreenColumns, kScreenRows);
  WriteAt(console, scheme, TitleText, kTitleColumn, 1);
  console.SetWindow(kLeft, kTop, kRight, kBottom);
  view.ListPosition -= kPageRows;  // the page just shown; the next page shown wraps it into range
}

void BuildScreen(Console& console, ColourScheme& scheme, const RecordStore& records, Listing& listing,
                 ListViewState& view, ViewMode mode) {
  DrawListFrame(console, scheme);
  WriteAt(console, scheme, HeaderFor(mode), 7, kHeaderRow);
  WriteAt(console, scheme, "F1: TOGGLES SEARCH WINDOW!", 50, kHeaderRow);
  console.MoveTo(2, kRuleRow);
  console.WriteRepeated(glyph::kSingleHorizontal, kInnerWidth);
  WriteAt(console, scheme, "Scroll via PgUp/PgDn/HOME/END/Arrows - <ESC> To EXIT", 12, kFooterRow);
  BuildListing(listing, records, mode);
  view.ListPosition = 1;
}

// The row for one entry, with the display markers applied: "YY" hides the state, "ZZ" (a
// continuation line) hides code and state. The entry itself is left as it is. Built in whole
// words on every key: the row starts blank, each field goes in as one copy of its full width,
// and what lies past a field's length is covered by the next part written (past the
// description's, by blanks again).
class EntryRow {
 public:
  EntryRow(const AreaRecord& entry, bool first) {
    for (std::size_t at = 0; at < kRowWords * 8; at += 8) words::Store(chars_.data() + at, kBlanks);
    chars_[0] = first ? kMarkerArrow : ' ';
    std::size_t at = 2;
    at += IsContinuation(entry) ? 3 : Put(at, entry.Code);  // a hidden field: the blanks already there
    at += Put(at, std::string_view("   "));
    at += HidesState(entry) ? 2 : Put(at, entry.State);
    at += Put(at, std::string_view("  "));
    at += Put(at, entry.Description);
    for (std::size_t blank = 0; blank < kDescriptionWidth; blank += 8) words::Store(chars_.data() + at + blank, kBlanks);
  }

  std::string_view View() const { return std::string_view(chars_.data(), kEntryRowWidth); }
  // No code WriteText acts on (none below 14) is in the row: it can be written as glyphs.
  bool AllGlyphs() const {
    for (std::size_t at = 0; at < kRowWords * 8; at += 8)
      if (words::HoldsByteBelow(words::Load(chars_.data() + at), 14)) return false;
    return true;
  }

 private:
  static constexpr std::uint64_t kBlanks = words::kOnes * ' ';
  static constexpr std::size_t kRowWords = (kEntryRowWidth + 7) / 8;
  static constexpr std::size_t kDescriptionWidth = decltype(AreaRecord::Description)::Capacity;
  // The row's words, and room past them for the description's blanks.
  static constexpr std::size_t kRoom = kRowWords * 8 + kDescriptionWidth;

  // The field's whole width at `at`; its length.
  template <std::size_t N>
  std::size_t Put(std::size_t at, const FixedText<N>& field) {
    std::memcpy(chars_.data() + at, field.View().data(), N);
    return field.Length();
  }
  std::size_t Put(std::size_t at, std::string_view text) {
    std::memcpy(chars_.data() + at, text.data(), text.size());
    return text.size();
  }

  std::array<char, kRoom> chars_;
};

// Shows sixteen entries from ListPosition on, wrapping around the listing; ListPosition ends one
// past the last entry shown. True when an entry rings the bell (a data byte 7).
bool ShowPage(Console& console, const Listing& listing, ListViewState& view) {
  if (listing.ResultCount < 1) return false;  // a built listing always holds at least 16 entries
  bool rings = false;
  for (int row = 1; row <= kPageRows; ++row) {
    while (view.ListPosition < 1) view.ListPosition += listing.ResultCount;
    if (view.ListPosition > listing.ResultCount) view.ListPosition = 1;
    console.MoveTo(kEntryColumn, kFirstEntryRow - 1 + row);
    const AreaRecord& entry = listing.Entry(view.ListPosition - 1);
    const EntryRow text(entry, view.ListPosition == 1);
    if (text.AllGlyphs()) {
      console.WriteGlyphs(text.View());
    } else {
      rings = rings || text.View().find('\a') != std::string_view::npos;
      console.WriteText(text.View());
    }
    ++view.ListPosition;
  }
  return rings;
}

// The page on the screen while nothing else has drawn since it was shown. Every extended key
// comes as two codes, and the first (0) asks for the same page again: drawn again, it would give
// the same cells and leave the cursor and ListPosition where they are, so it is drawn only when
// an entry would ring the bell again.
struct ShownPage {
  bool onScreen = false;
  int from = 0;  // ListPosition before it was shown, and after
  int to = 0;
  bool rings = false;

  void Show(Console& console, const Listing& listing, ListViewState& view) {
    if (onScreen && view.ListPosition == from && !rings) {
      view.ListPosition = to;
      return;
    }
    from = view.ListPosition;
    rings = ShowPage(console, listing, view);
    to = view.ListPosition;
    onScreen = true;
  }
};

// Moves ListPosition for `key`, counting from one past the page just shown.
void MoveForKey(ListViewState& view, int resultCount, int key) {
  switch (key) {
    case kF1:
    case kPgDn:
    case kRightKey:
      break;  // F1 rebuilds the view; PgDn and Right go on to the next page
    case kHome:
      view.ListPosition = 1;
      break;
    case kUp:
      view.ListPosition -= kPageRows + 1;
      break;
    case kPgUp:
    case kLeftKey:
      view.ListPosition -= 2 * kPageRows;
      break;
    case kEnd:
      view.ListPosition = resultCount;
      break;
    case kDown:
      view.ListPosition -= kPageRows - 1;
      break;
    default:
      view.ListPosition -= kPageRows;  // the same page again
  }
}

}  // namespace

void RunListView(Console& console, ColourScheme& scheme, const RecordStore& records, Listing& listing,
                 ListViewState& view, SearchBoxState& searchBox, ViewMode mode) {
  view.ListPosition = 1;
  listing.SearchLength = 0;
  view.ListViewColours = SaveTextColours(scheme);
  BuildScreen(console, scheme, records, listing, view, mode);
  ShownPage shown;
  for (;;) {
    shown.Show(console, listing, view);
    const int key = console.NextKey();
    MoveForKey(view, listing.ResultCount, key);
    if (key == kEscape) {
      CloseListView(console, scheme, view);
      return;
    }
    if (key != kF1) continue;
    shown.onScreen = false;  // the search box draws over it, and what follows draws the page again
    if (RunSearchBox(console, scheme, searchBox, listing)) {
      BuildScreen(console, scheme, records, listing, view, mode);
    } else {
      ShowPageAgain(console, scheme, view);
    }
  }
}

void DrawListFrame(Console& console, ColourScheme& scheme) {
  console.SetWindow(1, 1, kScreenColumns, kScreenRows);
  WriteAt(console, scheme, TitleText, kTitleColumn, 1);
  console.SetWindow(kLeft, kTop, kRight, kBottom);
  scheme.TextBack = kListBack;
  scheme.TextFore = kListFore;
  console.SetBackColour(kListBack);
  console.SetTextColour(kListFore);
  WriteBoxFrame(console, kSingleSidedFrame, kFrameRows, kInnerWidth);
}

void CloseListView(Console& console, ColourScheme& scheme, const ListViewState& view) {
  RestoreTextColours(console, scheme, view.ListViewColours);
  console.ClearWindow();
  console.SetWindow(1, 1, kScreenColumns, kScreenRows);
  console.MoveTo(1, kScreenRows);
  console.ClearToEndOfLine();
}

}  // namespace kestrun
