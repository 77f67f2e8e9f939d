/*
 * Checks number-to-text and text-to-number conversion against tables of expected results. The
 * tests that depend on the decimal separator first fix it through a scope object, so results do
 * not vary with the machine's locale.
 */
#include "report/NumberText.h"

#include <gtest/gtest.h>

#include "platform/Failure.h"

namespace {

// Holds a process-wide override for one test; the destructor passes 0 even when an assertion or
// exception leaves early, so the separator does not leak into the next test.
struct SeparatorScope {
  explicit SeparatorScope(char c) { OverrideDecimalSeparator(c); }
  ~SeparatorScope() { OverrideDecimalSeparator(0); }
};

// The unrounded value picks the form: 99999999.6 has eight integer digits, so at precision 8 it
// stays fixed though it rounds to nine, while 123456789 turns to an exponent.
TEST(NumberText, FixedFormatRoundsHalfAwayAndFallsBackToExponent) {
  SeparatorScope dot('.');
  struct Case {
    double value;
    int precision, digits;
    const char* text;
  } cases[] = {
      {0, 8, 0, "0"},           {2.5, 8, 0, "3"},          {1234.49, 8, 0, "1234"},
      {99999999.4, 8, 0, "99999999"}, {123456789, 8, 0, "1.2345679E+8"}, {1e9, 8, 0, "1E+9"},
      {3.846153846, 15, 1, "3.8"},   {5.77, 15, 1, "5.8"},     {0.04, 15, 1, "0.0"},
      {188.3333, 15, 1, "188.3"},    {-2.25, 15, 1, "-2.3"},   {0.96, 15, 1, "1.0"},
      {99999999.6, 8, 0, "100000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFixed(c.value, c.precision, c.digits), c.text) << c.value;
}

TEST(NumberText, UsesTheLocaleSeparatorBothWays) {
  SeparatorScope comma(',');
  EXPECT_EQ(FormatFixed(3.94, 15, 1), "3,9");
  EXPECT_DOUBLE_EQ(StrToFloat(" 12,5 "), 12.5);
  // The comma replaces the point rather than joining it.
  EXPECT_THROW(StrToFloat("12.5"), EConvertError);
}

// The lines and files scripts read: a '.' whatever the locale, to_chars'
// rounding of the double itself (2.675 is 2.67499..., so "2.67"), and the
// exponent form where the fixed one would not fit.
TEST(NumberText, FixedTextIsTheSameInEveryLocale) {
  // A comma is set so that a '.' in the results proves the override is ignored.
  SeparatorScope comma(',');
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {1217.40894505, 2, "1217.41"}, {2.675, 2, "2.67"}, {0.25, 1, "0.2"},    {-0.004, 2, "-0.00"},
      {60, 0, "60"},                 {3.5, 4, "3.5000"}, {-1.7e308, 3, "-1.700e+308"},
  };
  for (const Case& c : cases) EXPECT_EQ(FixedText(c.value, c.decimals), c.text) << c.value;
}

// Hexadecimal and "inf", which strtod would take, are refused.
TEST(NumberText, ConversionAcceptsNumbersAndNamesTheTextItRefuses) {
  SeparatorScope dot('.');
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {{"120", true, 120},   {"  9999\t", true, 9999}, {"-1.5e2", true, -150}, {"+.5", true, 0.5},
               {"1E+8", true, 1e8},  {"", false, 0},         {"Passed", false, 0},   {"12a", false, 0},
               {"0x10", false, 0},   {"inf", false, 0},      {"1e", false, 0},       {".", false, 0}};
  for (const Case& c : cases) {
    double value = 0;
    EXPECT_EQ(TryStrToFloat(c.text, value), c.ok) << c.text;
    // After a refusal the output value is left unchecked.
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
  }
  try {
    StrToFloat("Passed");
    FAIL() << "no conversion error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'Passed' is not a valid floating point value");
  }
}

}  // namespace
