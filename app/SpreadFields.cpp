// The spread fields. The figures compare what the pane shows -- lines of
// earlier runs and of Repeat Bench, lines a user kept after Clean, and only
// the first five characters of each value -- not the records the runs gave;
// how a line is read for them is report/PaneText.h, which says why.
#include "app/SpreadFields.h"

#include <optional>
#include <string>

#include "benchmark/Spread.h"
#include "report/PaneText.h"

namespace {

// An Untrustworthy grade leaves the switch and takes the red after it, and so would a grade the
// switch does not name.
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
  // Back to the plain background, or the colour of an earlier result would stay behind empty
  // fields when no pair is found.
  controls.SpreadBenchPercentageEdit.SetColor(clInfoBk);
  double best = 0;
  // The later line of a pair starts at i + 1, so no line meets itself and no pair comes twice:
  // three lines give (0,1), (0,2) and (1,2).
  for (int i = 0; i <= n - 2; ++i) {
    for (int j = i + 1; j < pane.Count(); ++j) {
      const std::string upper = pane[i];
      const std::string lower = pane[j];
      if (!SameLineName(upper, lower)) continue;
      const std::string name = LineName(upper);
      const std::string upperText = SpreadValueText(upper), lowerText = SpreadValueText(lower);
      const std::optional<double> spread = SpreadPercent(SpreadValue(upperText), SpreadValue(lowerText));
      // Only a smaller spread is passed over. With best starting at 0, two equal values still fill
      // the fields with a spread of 0, and of spreads 1.5, 3 and 3 the second 3 stays shown.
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
  // Leaves before the clearing below, so the last figures stay shown.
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
      // Both names are kept, as the two copies differ in them and each has its own field.
      const std::string upperName = LineName(upper), lowerName = LineName(lower);
      if (!AreAlignmentCopies(upperName, lowerName)) continue;
      const std::string upperText = SpreadValueText(upper), lowerText = SpreadValueText(lower);
      const std::optional<double> spread = SpreadPercent(SpreadValue(upperText), SpreadValue(lowerText));
      // The test is strict, unlike the one for the run spread: a spread of 0 never beats the
      // starting 0, and a later equal spread does not replace an earlier one.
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
