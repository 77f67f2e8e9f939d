// The user's locale on Windows: the short date, the long time and the
// decimal separator of the user's regional settings.
#include "platform/LocaleFormats.h"

#include <windows.h>

#include <cstdlib>
#include <locale.h>

namespace {

SYSTEMTIME LocalSystemTime(std::time_t when) {
  std::tm local{};
  localtime_s(&local, &when);
  SYSTEMTIME time{};
  // tm counts years from 1900 and months from 0, SYSTEMTIME from year 0 and month 1: tm_year 124
  // with tm_mon 0 becomes 2024 and 1.
  time.wYear = static_cast<WORD>(local.tm_year + 1900);
  time.wMonth = static_cast<WORD>(local.tm_mon + 1);
  time.wDayOfWeek = static_cast<WORD>(local.tm_wday);
  time.wDay = static_cast<WORD>(local.tm_mday);
  time.wHour = static_cast<WORD>(local.tm_hour);
  time.wMinute = static_cast<WORD>(local.tm_min);
  time.wSecond = static_cast<WORD>(local.tm_sec);
  return time;
}

}  // namespace

std::string LocaleShortDateText(std::time_t when) {
  const SYSTEMTIME time = LocalSystemTime(when);
  char text[128];
  const int n = GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, text, sizeof text);
  // The count includes the terminating zero, hence n - 1; a count of 0 is a failure and gives an
  // empty text.
  return n > 0 ? std::string(text, static_cast<size_t>(n - 1)) : std::string();
}

std::string LocaleLongTimeText(std::time_t when) {
  const SYSTEMTIME time = LocalSystemTime(when);
  char text[128];
  const int n = GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &time, nullptr, text, sizeof text);
  return n > 0 ? std::string(text, static_cast<size_t>(n - 1)) : std::string();
}

char LocaleDecimalSeparator() {
  static const char separator = [] {
    char text[8];
    const int n = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, sizeof text);
    // A count of 2 is one character and its terminator. A longer separator or a failed call falls
    // back to the point. The answer is kept, so a later change of the settings goes unnoticed.
    return n == 2 ? text[0] : '.';
  }();
  return separator;
}

double CLocaleStrtod(const char* text) {
  // Made once and kept, so parsing takes the point as separator whatever locale the program has
  // set.
  static const _locale_t c = _create_locale(LC_NUMERIC, "C");
  return _strtod_l(text, nullptr, c);
}
