#pragma once
// The spread fields of the main window, filled from the report pane by the
// text of its lines alone (the arithmetic is benchmark/Spread.h).
//
// Run spread: lines of the same name (repeated runs of one candidate).
// Alignment spread: lines whose names differ at most in the copy letter a..d
// (the four alignment copies of one algorithm).
// Max Spread, which runs Repeat Bench and reads these fields, is a file of
// its own (app/MaxSpread.h).
#include "controls/FormControls.h"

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

// Largest spread between two lines of the same name into SpreadBench1Edit,
// SpreadBench2Edit, SpreadBenchPercentageEdit (green up to 2, yellow above 2,
// red above 5) and FunctionNameEdit; among equal spreads the last pair
// visited is shown. Fewer than two lines: the fields stay as they are.
void UpdateRunSpread(const SpreadControls& controls);

// Largest spread between two copies of one algorithm into the AlignSpread
// fields; among equal spreads the first pair visited is shown, and pairs of
// equal values never fill the fields. No colours.
void UpdateAlignmentSpread(const SpreadControls& controls);
