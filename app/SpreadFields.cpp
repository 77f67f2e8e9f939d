// The spread fields. This is the one place that reads the report pane's
// lines back by their text for the spreads, and it must: the figures compare
// what the pane shows -- lines of earlier runs and of Repeat Bench, lines a
// user kept after Clean, and only the first five characters of each value --
// not the records the runs gave.
#include "app/SpreadFields.h"

#include <optional>
#include <string>

#include "app/BenchmarkCommands.h"
#include "app/RowLoop.h"
#include "benchmark/Spread.h"
#include "report/NumberText.h"
#include "report/ReportLine.h"

namespace {

// The name without its underscore and copy letter.
std::string StemOf(const std::string& name) { return name.size() >= 2 ? name.substr(0, name.size() - 2) : std::string(); }

bool IsCopyLetter(char c) { return c >= 'a' && c <= 'd'; }

TColor RunSpreadColor(double percent) {
  switch (GradeOfRunSpread(percent)) {
    case SpreadGrade::Steady: return clGreen;
    case SpreadGrade::Doubtful: return clYellow;
    case SpreadGrade::Untrustworthy: break;
  }
  return clRed;
}

}  // namespace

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
  TRadioGroup& list = controls.FunctionSelectRadioGroup;
  const int count = static_cast<int>(list.Items().size());
  ForEachRow(
      FirstRows(count),
      [&](int index, int) {
        controls.ReportRichEdit.Clear();
        list.SetItemIndex(index);
      },
      [&] {
        RepeatBenchmark(controls);
        return controls.Spread.SpreadBenchPercentageEdit.Text();
      },
      [&](int, int, const std::string& shownText) {
        // Unguarded on purpose: a field that holds no number ends the command
        // with the conversion error that names the text.
        const double shown = StrToFloat(shownText);
        const double kept = StrToFloat(controls.Spread.MaxSpreadBenchPercentageEdit.Text());
        if (shown > kept) controls.Spread.MaxSpreadBenchPercentageEdit.SetText(shownText);
        controls.Repaint();
      });
}
