#include "benchmark/Spread.h"

#include <cmath>

#include "report/NumberText.h"
#include "report/ReportLine.h"

namespace {
constexpr size_t SpreadValueTextLength = 5;
}  // namespace

std::string SpreadValueText(const std::string& line) {
  return LineValueText(line).substr(0, SpreadValueTextLength);
}

double SpreadValue(const std::string& valueText) {
  double value;
  return TryStrToFloat(valueText, value) ? value : 0.0;
}

std::optional<double> SpreadPercent(double a, double b) {
  // With the x87 unit's invalid-operation and zero-divide exceptions unmasked
  // a zero mean would raise instead of giving a NaN; such a pair tells
  // nothing about spread, so it is left out.
  if (a + b == 0) return std::nullopt;
  // Rounded to double on the way out: the x87 unit computes with a longer
  // mantissa, and two spreads that are equal as doubles (100/110 and 110/100)
  // must compare equal, or the first-of-equals and last-of-equals rules fail.
  volatile double spread = std::fabs(a - b) * 100 / ((a + b) / 2);
  return spread;
}

std::string SpreadPercentText(double percent) { return FormatFixed(percent, 9, 1); }

SpreadGrade GradeOfRunSpread(double percent) {
  SpreadGrade grade = SpreadGrade::Steady;
  if (percent > 2) grade = SpreadGrade::Doubtful;
  if (percent > 5) grade = SpreadGrade::Untrustworthy;
  return grade;
}
