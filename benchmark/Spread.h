#pragma once
// How far benchmark values that should agree lie apart, read back from the
// report pane by the text of its lines alone.
//
// Run spread: lines of the same name (repeated runs of one candidate).
// Alignment spread: lines whose names differ at most in the copy letter a..d
// (the four alignment copies of one algorithm).
#include <optional>
#include <string>

#include "controls/FormControls.h"

struct BenchmarkControls;

// The report pane the spreads are read from and the fields they are shown in;
// the form hands them in.
struct SpreadControls {
  const TReportPane& ReportRichEdit;
  TEdit& SpreadBench1Edit;
  TEdit& SpreadBench2Edit;
  TEdit& SpreadBenchPercentageEdit;
  TEdit& FunctionNameEdit;
  TEdit& MaxSpreadBenchPercentageEdit;
  TEdit& AlignSpreadBench1Edit;
  TEdit& AlignSpreadBench2Edit;
  TEdit& AlignMaxSpreadBenchPercentageEdit;
  TEdit& AlignFunctionName1Edit;
  TEdit& AlignFunctionName2Edit;
  TRepaint Repaint;
};

// --- the arithmetic, on texts and numbers ------------------------------------

// At most the first 5 characters after the line's last TAB.
std::string SpreadValueText(const std::string& line);
// The value of such a text; a text that is no number counts 0.
double SpreadValue(const std::string& valueText);
// |a - b| x 100 / ((a + b) / 2), in percent. Empty when the mean is 0 (two
// values that did not convert, say), which has no spread to show.
std::optional<double> SpreadPercent(double a, double b);
// Fixed notation with one decimal and the locale's decimal separator.
std::string SpreadPercentText(double percent);

// --- the display fields --------------------------------------------------------

// Largest spread between two lines of the same name into SpreadBench1Edit,
// SpreadBench2Edit, SpreadBenchPercentageEdit (green up to 2, yellow above 2,
// red above 5) and FunctionNameEdit; among equal spreads the last pair
// visited is shown. Fewer than two lines: the fields stay as they are.
void UpdateRunSpread(const SpreadControls& controls);

// Largest spread between two copies of one algorithm into the AlignSpread
// fields; among equal spreads the first pair visited is shown, and pairs of
// equal values never fill the fields. No colours.
void UpdateAlignmentSpread(const SpreadControls& controls);

// Max Spread: Repeat Bench for every candidate on a cleared pane, keeping the
// largest run spread shown in MaxSpreadBenchPercentageEdit.
void MaxSpreadOverCandidates(const BenchmarkControls& controls);
