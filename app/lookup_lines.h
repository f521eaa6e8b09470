#pragma once
// The lines a command-line lookup prints: each entry as the list view shows it, or as
// tab-separated fields for scripts. The data file's bytes come out as the glyphs the screen shows,
// never as control bytes.

#include "console/byte_buffer.h"
#include "data/area_record.h"

namespace kestrun {

struct LineStyle {
  bool utf8 = true;            // code page 437 glyphs as UTF-8, else ASCII stand-ins
  bool tabSeparated = false;
};

// One entry and its line end. `owner` is the record a continuation line ("ZZ") belongs to, or
// null when none stands above it; only the tab-separated form uses it, to give the line the
// owner's code and state.
//
// The row form: code, 3 blanks, state, 2 blanks, description, as in the list view's row without
// its marker ("YY" hides the state, "ZZ" code and state), with trailing blanks dropped.
// The tab form: code, kind, state and description, each without leading and trailing blanks.
void WriteEntryLine(const AreaRecord& entry, const AreaRecord* owner, LineStyle style, ByteWriter& out);

}  // namespace kestrun
