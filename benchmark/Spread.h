#pragma once
// How far benchmark values that should agree lie apart: the arithmetic on
// the value texts of report lines (the window's spread fields are
// app/SpreadFields.h).
#include <optional>
#include <string>

// At most the first 5 characters after the line's last TAB.
std::string SpreadValueText(const std::string& line);
// The value of such a text; a text that is no number counts 0.
double SpreadValue(const std::string& valueText);
// |a - b| x 100 / ((a + b) / 2), in percent. Empty when the mean is 0 (two
// values that did not convert, say), which has no spread to show.
std::optional<double> SpreadPercent(double a, double b);
// Fixed notation with one decimal and the locale's decimal separator.
std::string SpreadPercentText(double percent);

// How far apart a run spread is: up to 2 % it is fine, above 2 % worth a
// look, above 5 % the figure cannot be trusted.
enum class SpreadGrade { Steady, Doubtful, Untrustworthy };
SpreadGrade GradeOfRunSpread(double percent);
