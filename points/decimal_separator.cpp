#include "points/decimal_separator.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <string>

namespace {

// The locale name that POSIX uses for the numeric category: the first of LC_ALL, LC_NUMERIC
// and LANG that is set and not empty.
const char* NumericLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return "C";
}

char SeparatorOfLocale(const char* name) {
  const locale_t locale = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return '.';
  const char* radix = nl_langinfo_l(RADIXCHAR, locale);
  char separator = '.';
  // Lines are UTF-8 and scanned byte by byte, so only an ASCII separator can be matched.
  if (radix != nullptr && radix[0] != '\0' && radix[1] == '\0' &&
      static_cast<unsigned char>(radix[0]) < 0x80) {
    separator = radix[0];
  }
  freelocale(locale);
  return separator;
}

}  // namespace

char UserDecimalSeparator() {
  // The run asks for every line of a point file, and loading a locale takes tens of microseconds,
  // far more than the line itself: the answer for the last locale asked about is kept. LOCPATH
  // is part of the key because it changes which locale a name stands for.
  thread_local std::string cachedKey;
  thread_local char cachedSeparator = '\0';
  const char* name = NumericLocaleName();
  const char* localePath = std::getenv("LOCPATH");
  thread_local std::string key;
  key.assign(name).push_back('\n');
  if (localePath != nullptr) key.append(localePath);
  if (cachedSeparator == '\0' || key != cachedKey) {
    cachedSeparator = SeparatorOfLocale(name);
    cachedKey = key;
  }
  return cachedSeparator;
}
