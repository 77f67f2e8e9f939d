#pragma once
// The user's date, time and number formats, as the system keeps them: the
// short date and the long time of the report files' header lines and the
// decimal separator of the numbers the tool writes and reads.
#include <ctime>
#include <string>

std::string LocaleShortDateText(std::time_t when);
std::string LocaleLongTimeText(std::time_t when);
// The locale's one-character decimal separator; '.' when it has another kind.
char LocaleDecimalSeparator();
// strtod in the C locale, whatever the program's: '.' is the separator.
double CLocaleStrtod(const char* text);
