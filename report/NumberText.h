#pragma once
// Number texts as the user sees them: the decimal separator of the user's
// locale, conversions that accept surrounding blanks, and the fixed format of
// benchmark values and percentages (which falls back to an exponent form when
// the integer part needs more digits than the precision allows).
#include <string>

// The decimal separator of the user's locale (LC_NUMERIC from the
// environment), read once; '.' when the locale gives none.
char DecimalSeparator();
// For tests: use `separator` from now on (0 restores the locale's).
void OverrideDecimalSeparator(char separator);

// Converts `text`: optional blanks, sign, digits with the locale's decimal
// separator, optional exponent, optional blanks. Raises EConvertError
// "'<text>' is not a valid floating point value" otherwise.
double StrToFloat(const std::string& text);
bool TryStrToFloat(const std::string& text, double& value);

// `value` with `digits` decimals, rounded half away from zero. When the
// integer part has more than `precision` digits the result is the exponent
// form with `precision` significant digits: "1.2345679E+8".
std::string FormatFixed(double value, int precision, int digits);

// `value` with `decimals` decimals and a '.' whatever the locale says, for
// the lines and files scripts read; a number too long for that in the
// exponent form ("-1.700e+308").
std::string FixedText(double value, int decimals);
