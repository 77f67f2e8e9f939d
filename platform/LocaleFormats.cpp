// The user's locale on Linux: the formats of LC_TIME and the radix of
// LC_NUMERIC, read without changing the program's own locale.
#include "platform/LocaleFormats.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>

namespace {

// Formats `when` as local time with the locale's format `item` (D_FMT, T_FMT).
std::string LocaleTimeText(std::time_t when, nl_item item) {
  locale_t user = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) user = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
  std::tm local{};
  localtime_r(&when, &local);
  std::string text;
  if (user != static_cast<locale_t>(0)) {
    const std::string format = nl_langinfo_l(item, user);
    char buffer[256];
    const size_t n = format.empty() ? 0 : strftime_l(buffer, sizeof buffer, format.c_str(), &local, user);
    text.assign(buffer, n);
    freelocale(user);
  }
  return text;
}

}  // namespace

std::string LocaleShortDateText(std::time_t when) { return LocaleTimeText(when, D_FMT); }
std::string LocaleLongTimeText(std::time_t when) { return LocaleTimeText(when, T_FMT); }

char LocaleDecimalSeparator() {
  static const char separator = [] {
    char result = '.';
    locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (user != static_cast<locale_t>(0)) {
      const char* radix = nl_langinfo_l(RADIXCHAR, user);
      if (radix && radix[0] && !radix[1]) result = radix[0];
      freelocale(user);
    }
    return result;
  }();
  return separator;
}

double CLocaleStrtod(const char* text) {
  locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  const double value = strtod_l(text, nullptr, c);
  freelocale(c);
  return value;
}
