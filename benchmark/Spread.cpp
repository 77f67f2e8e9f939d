#include "benchmark/Spread.h"

#include <cmath>

#include "benchmark/BenchmarkDrivers.h"
#include "report/NumberText.h"
#include "report/ReportOperations.h"

namespace {

constexpr size_t SpreadValueTextLength = 5;

// The name without its underscore and copy letter.
std::string StemOf(const std::string& name) { return name.size() >= 2 ? name.substr(0, name.size() - 2) : std::string(); }

bool IsCopyLetter(char c) { return c >= 'a' && c <= 'd'; }

// A spread above 2 % is worth a look, above 5 % the figure cannot be trusted.
TColor RunSpreadColor(double percent) {
  TColor color = clGreen;
  if (percent > 2) color = clYellow;
  if (percent > 5) color = clRed;
  return color;
}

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

void UpdateRunSpread(const SpreadControls& controls) {
  const TReportPane& pane = controls.ReportRichEdit;
  const int n = pane.Count();
  if (n < 2) return;
  controls.SpreadBench1Edit.SetText("");
  controls.SpreadBench2Edit.SetText("");
  controls.FunctionNameEdit.SetText("");
  controls.SpreadBenchPercentageEdit.SetText("");
  controls.SpreadBenchPercentageEdit.SetColor(clInfoBk);
  double best = 0;
  for (int i = 0; i <= n - 2; ++i) {
    for (int j = i + 1; j < pane.Count(); ++j) {
      const std::string upper = pane[i];
      const std::string lower = pane[j];
      const std::string name = LineName(upper);
      if (name != LineName(lower)) continue;
      const std::string upperText = SpreadValueText(upper), lowerText = SpreadValueText(lower);
      const std::optional<double> spread = SpreadPercent(SpreadValue(upperText), SpreadValue(lowerText));
      if (!spread || *spread < best) continue;
      controls.SpreadBench1Edit.SetText(upperText);
      controls.SpreadBench2Edit.SetText(lowerText);
      best = *spread;
      controls.SpreadBenchPercentageEdit.SetText(SpreadPercentText(best));
      controls.FunctionNameEdit.SetText(name);
      controls.SpreadBenchPercentageEdit.SetColor(RunSpreadColor(best));
      controls.Repaint();
    }
  }
}

void UpdateAlignmentSpread(const SpreadControls& controls) {
  const TReportPane& pane = controls.ReportRichEdit;
  const int n = pane.Count();
  if (n < 2) return;
  controls.AlignSpreadBench1Edit.SetText("");
  controls.AlignSpreadBench2Edit.SetText("");
  controls.AlignMaxSpreadBenchPercentageEdit.SetText("");
  controls.AlignFunctionName1Edit.SetText("");
  controls.AlignFunctionName2Edit.SetText("");
  double best = 0;
  for (int i = 0; i <= n - 2; ++i) {
    for (int j = i + 1; j < pane.Count(); ++j) {
      const std::string upper = pane[i];
      const std::string lower = pane[j];
      const std::string upperName = LineName(upper), lowerName = LineName(lower);
      if (upperName.empty() || lowerName.empty()) continue;
      if (StemOf(upperName) != StemOf(lowerName)) continue;
      if (!IsCopyLetter(upperName.back()) || !IsCopyLetter(lowerName.back())) continue;
      const std::string upperText = SpreadValueText(upper), lowerText = SpreadValueText(lower);
      const std::optional<double> spread = SpreadPercent(SpreadValue(upperText), SpreadValue(lowerText));
      if (!spread || !(*spread > best)) continue;
      controls.AlignSpreadBench1Edit.SetText(upperText);
      controls.AlignSpreadBench2Edit.SetText(lowerText);
      best = *spread;
      controls.AlignMaxSpreadBenchPercentageEdit.SetText(SpreadPercentText(best));
      controls.AlignFunctionName1Edit.SetText(upperName);
      controls.AlignFunctionName2Edit.SetText(lowerName);
      controls.Repaint();
    }
  }
}

void MaxSpreadOverCandidates(const BenchmarkControls& controls) {
  controls.Spread.MaxSpreadBenchPercentageEdit.SetText("0");
  const int count = static_cast<int>(controls.FunctionSelectRadioGroup.Items().size());
  for (int index = 0; index < count; ++index) {
    controls.ReportRichEdit.Clear();
    controls.FunctionSelectRadioGroup.SetItemIndex(index);
    RepeatBenchmark(controls);
    // Unguarded on purpose: a field that holds no number ends the command
    // with the conversion error that names the text.
    const double shown = StrToFloat(controls.Spread.SpreadBenchPercentageEdit.Text());
    const double kept = StrToFloat(controls.Spread.MaxSpreadBenchPercentageEdit.Text());
    if (shown > kept)
      controls.Spread.MaxSpreadBenchPercentageEdit.SetText(controls.Spread.SpreadBenchPercentageEdit.Text());
    controls.Repaint();
  }
}
