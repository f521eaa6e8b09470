#include "console/locale_encoding.h"

#include <langinfo.h>
#include <strings.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace kestrun {

namespace {

bool NamesUtf8(const char* codeset) {
  return codeset != nullptr && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
}

// "UTF-8" or "UTF8" anywhere, in any case of ASCII letters. Looked for here rather than with
// strcasestr: one C library function fewer to bind before the first frame.
bool NamesUtf8Encoding(const char* localeName) {
  const auto lower = [](char ch) { return static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch); };
  for (const char* at = localeName; *at != '\0'; ++at) {
    if (lower(at[0]) != 'u' || lower(at[1]) != 't' || lower(at[2]) != 'f') continue;
    const char* digit = at + 3 + (at[3] == '-');
    if (*digit == '8') return true;
  }
  return false;
}

// The locale the C library would choose for LC_CTYPE: the first of LC_ALL, LC_CTYPE and LANG that
// is set and not empty; null when none is.
const char* CharacterLocaleName() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return nullptr;
}

}  // namespace

// Whether the user's locale encodes characters as UTF-8. A locale named UTF-8 settles it, installed
// or not (it says what the terminal expects), and without loading the locale, which took a good
// part of the time to the first frame. Any other name is asked of the C library, leaving the
// program's own locale as it was, so that nothing else changes behaviour.
bool LocaleIsUtf8() {
  const char* chosen = CharacterLocaleName();
  if (chosen != nullptr && NamesUtf8Encoding(chosen)) return true;
  char previous[256] = {};
  if (const char* current = std::setlocale(LC_CTYPE, nullptr)) std::strncpy(previous, current, sizeof previous - 1);
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) utf8 = NamesUtf8(nl_langinfo(CODESET));
  if (previous[0] != '\0') std::setlocale(LC_CTYPE, previous);
  return utf8;
}

}  // namespace kestrun
