#pragma once
// Whether the user's locale encodes characters as UTF-8: decides how code page 437 is shown, as
// UTF-8 glyphs or as plain ASCII stand-ins.

namespace kestrun {

// From the first of LC_ALL, LC_CTYPE and LANG that is set and not empty, as the C library would
// choose LC_CTYPE. The program's own locale is left as it was.
bool LocaleIsUtf8();

}  // namespace kestrun
