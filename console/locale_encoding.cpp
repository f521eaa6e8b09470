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

bool NamesUtf8Encoding(const char* localeName) {
  return strcasestr(localeName, "UTF-8") != nullptr || strcasestr(localeName, "UTF8") != nullptr;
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
