#include "report/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/Failure.h"
#include "platform/LocaleFormats.h"

namespace {

char overrideSeparator = 0;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

char DecimalSeparator() { return overrideSeparator ? overrideSeparator : LocaleDecimalSeparator(); }
void OverrideDecimalSeparator(char separator) { overrideSeparator = separator; }

bool TryStrToFloat(const std::string& text, double& value) {
  std::string_view s(text);
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  // Rebuild in the C locale's form and check the grammar on the way, so that
  // strtod's own locale and its extras (hex, inf, nan) play no part.
  std::string plain;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) plain += s[i++];
  size_t mantissaDigits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') plain += s[i++], ++mantissaDigits;
  if (i < s.size() && s[i] == DecimalSeparator()) {
    plain += '.';
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') plain += s[i++], ++mantissaDigits;
  }
  if (mantissaDigits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    plain += 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) plain += s[i++];
    size_t exponentDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') plain += s[i++], ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  if (i != s.size()) return false;
  value = CLocaleStrtod(plain.c_str());
  return std::isfinite(value);
}

double StrToFloat(const std::string& text) {
  double value;
  if (!TryStrToFloat(text, value)) throw EConvertError("'" + text + "' is not a valid floating point value");
  return value;
}

namespace {

// Decimal digits of |value| (18 significant, as the platform's extended
// conversion gives) and the decimal exponent: value = 0.d1d2... x 10^exponent.
void DecimalDigits(double value, std::string& digits, int& exponent) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17e", std::fabs(value));
  digits.clear();
  // Picking out digits alone skips whatever radix character snprintf wrote under the process's
  // locale.
  for (const char* p = text; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  // %e puts one digit before the point and 0.d1d2... puts none, hence the added 1: 12.5 prints as
  // 1.25...e+01 and gets exponent 2.
  exponent = std::atoi(std::strchr(text, 'e') + 1) + 1;
  if (value == 0) exponent = 0;
}

// Keeps `count` leading digits, rounding half away from zero; may carry into a
// new leading digit (then exponent grows).
void RoundDigits(std::string& digits, int& exponent, int count) {
  // Even the first digit is too far right to affect the last place kept: 0.001 with one decimal
  // has exponent -2 and count -1, and becomes zero.
  if (count < 0) {
    digits.assign(1, '0');
    return;
  }
  if (static_cast<int>(digits.size()) <= count) return;
  const bool up = digits[count] >= '5';
  digits.resize(count);
  if (up) {
    int i = count - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      // Every kept digit was a nine, or none was kept: 9.99 to one decimal turns "99" into "100"
      // with exponent 2, and 0.05 turns no digits into "1" with exponent 0.
      digits.insert(digits.begin(), '1');
      ++exponent;
    }
  }
}

}  // namespace

std::string FormatFixed(double value, int precision, int digits) {
  std::string d;
  int exponent;
  DecimalDigits(value, d, exponent);
  const bool negative = std::signbit(value) && value != 0;
  if (exponent > precision) {
    RoundDigits(d, exponent, precision);
    while (d.size() > 1 && d.back() == '0') d.pop_back();
    std::string text = negative ? "-" : "";
    text += d[0];
    if (d.size() > 1) text += DecimalSeparator() + d.substr(1);
    const int shown = exponent - 1;
    text += shown < 0 ? "E-" : "E+";
    text += std::to_string(std::abs(shown));
    return text;
  }
  // Fixed: exponent integer digits, then `digits` decimals.
  RoundDigits(d, exponent, exponent + digits);
  std::string intPart, fracPart;
  for (int i = 0; i < exponent; ++i) intPart += i < static_cast<int>(d.size()) ? d[i] : '0';
  for (int i = 0; i < digits; ++i) {
    const int at = exponent + i;
    fracPart += at >= 0 && at < static_cast<int>(d.size()) ? d[at] : '0';
  }
  if (intPart.empty()) intPart.assign(1, '0');
  // The sign waits for the rounded digits, so that -0.04 with one decimal gives "0.0" and not
  // "-0.0".
  bool allZero = true;
  for (char c : intPart + fracPart) allZero = allZero && c == '0';
  std::string text = negative && !allZero ? "-" : "";
  text += intPart;
  if (digits > 0) text += DecimalSeparator() + fracPart;
  return text;
}

std::string FixedText(double value, int decimals) {
  // Checked: a number too long for the buffer in fixed notation is written
  // in the exponent form, never as what the buffer happened to hold.
  char text[128];
  auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, decimals);
  if (result.ec != std::errc()) return "?";
  return std::string(text, result.ptr);
}
