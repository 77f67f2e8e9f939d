/*
 * Benchmarks the rows in turn with the maximum field itself as the running maximum, which a row's
 * displayed spread replaces only when it is larger.
 */
#include "app/MaxSpread.h"

#include "app/BenchmarkCommands.h"
#include "app/RowLoop.h"
#include "app/SpreadFields.h"
#include "report/NumberText.h"

std::string LargerSpreadText(const std::string& shown, const std::string& kept) {
  // The shown text first: when neither converts, the error names that one.
  const double shownValue = StrToFloat(shown);
  const double keptValue = StrToFloat(kept);
  // Compared as text, "9" would beat "12"; as numbers 12 wins. On a tie the kept text stays.
  return shownValue > keptValue ? shown : kept;
}

void MaxSpreadOverCandidates(const BenchmarkControls& controls) {
  TEdit& maxField = controls.Spread.MaxSpreadBenchPercentageEdit;
  // A number must stand here before the first row ends, since LargerSpreadText converts the
  // field's text.
  maxField.SetText("0");
  TRadioGroup& list = controls.FunctionSelectRadioGroup;
  const int count = static_cast<int>(list.Items().size());
  ForEachRow(
      FirstRows(count),
      [&](int index, int) {
        controls.ReportRichEdit.Clear();
        list.SetItemIndex(index);
      },
      [&](int) {
        RepeatBenchmark(controls);
        return controls.Spread.SpreadBenchPercentageEdit.Text();
      },
      [&](int, int, const std::string& shownText) {
        const std::string kept = maxField.Text();
        const std::string larger = LargerSpreadText(shownText, kept);
        if (larger != kept) maxField.SetText(larger);
        controls.Repaint();
      });
}
