#include "benchmark/Spread.h"

#include <cmath>

#include "app/MainForm.h"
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

void UpdateRunSpread(TMainForm& form) {
  const TReportPane& pane = form.ReportRichEdit;
  const int n = pane.Count();
  if (n < 2) return;
  form.SpreadBench1Edit.SetText("");
  form.SpreadBench2Edit.SetText("");
  form.FunctionNameEdit.SetText("");
  form.SpreadBenchPercentageEdit.SetText("");
  form.SpreadBenchPercentageEdit.SetColor(clInfoBk);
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
      form.SpreadBench1Edit.SetText(upperText);
      form.SpreadBench2Edit.SetText(lowerText);
      best = *spread;
      form.SpreadBenchPercentageEdit.SetText(SpreadPercentText(best));
      form.FunctionNameEdit.SetText(name);
      form.SpreadBenchPercentageEdit.SetColor(RunSpreadColor(best));
      form.Repaint();
    }
  }
}

void UpdateAlignmentSpread(TMainForm& form) {
  const TReportPane& pane = form.ReportRichEdit;
  const int n = pane.Count();
  if (n < 2) return;
  form.AlignSpreadBench1Edit.SetText("");
  form.AlignSpreadBench2Edit.SetText("");
  form.AlignMaxSpreadBenchPercentageEdit.SetText("");
  form.AlignFunctionName1Edit.SetText("");
  form.AlignFunctionName2Edit.SetText("");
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
      form.AlignSpreadBench1Edit.SetText(upperText);
      form.AlignSpreadBench2Edit.SetText(lowerText);
      best = *spread;
      form.AlignMaxSpreadBenchPercentageEdit.SetText(SpreadPercentText(best));
      form.AlignFunctionName1Edit.SetText(upperName);
      form.AlignFunctionName2Edit.SetText(lowerName);
      form.Repaint();
    }
  }
}

void MaxSpreadOverCandidates(TMainForm& form) {
  form.MaxSpreadBenchPercentageEdit.SetText("0");
  const int count = static_cast<int>(form.FunctionSelectRadioGroup.Items().size());
  for (int index = 0; index < count; ++index) {
    form.ReportRichEdit.Clear();
    form.FunctionSelectRadioGroup.SetItemIndex(index);
    RepeatBenchmark(form);
    // Unguarded on purpose: a field that holds no number ends the command
    // with the conversion error that names the text.
    const double shown = StrToFloat(form.SpreadBenchPercentageEdit.Text());
    const double kept = StrToFloat(form.MaxSpreadBenchPercentageEdit.Text());
    if (shown > kept) form.MaxSpreadBenchPercentageEdit.SetText(form.SpreadBenchPercentageEdit.Text());
    form.Repaint();
  }
}
