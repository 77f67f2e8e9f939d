/*
 * Runs the timing of the selected row and carries its result into the window: address, chart,
 * result field and pane line. RunBenchmark does this for one row; the three commands wrap it with
 * the spreads, the sorting and, for Benchmark All, the hooks and the report file. They share the
 * list's selection, which decides what is timed, so Benchmark All moves it before each run.
 */
#include "app/BenchmarkCommands.h"

#include <cstdio>
#include <exception>

#include "app/RowLoop.h"
#include "app/RowPlace.h"
#include "app/SpreadFields.h"
#include "benchmark/TimingCore.h"
#include "candidates/CandidateRegistry.h"
#include "platform/Failure.h"
#include "platform/FixedTexts.h"
#include "platform/ThreadPriority.h"
#include "report/ReportLine.h"
#include "report/ReportOperations.h"
#include "report/ReportRun.h"

std::string TimedRowValueText(const TimedRow& row) { return row.Timed ? BenchmarkValueText(row.Figure) : "9999"; }

std::string TimedRowLine(const std::string& name, const TimedRow& row) {
  if (!row.Timed) return FormatReportLine(ExceptionLine(name, TimedRowValueText(row)));
  return FormatReportLine(ResultLine(name, row.Address, TimedRowValueText(row)));
}

TimedRow RunBenchmark(const BenchmarkControls& controls) {
  const std::string name = controls.FunctionSelectRadioGroup.SelectedItem();
  // The row the selection installed, where its routine runs.
  const RowUnderTest selected = SelectedRow();
  // The callbacks fill the window while the run is under way, one repaint per point, so a run that
  // fails midway keeps the points it had drawn.
  TimedRow row = TimeRowInSteps(PlaceOf(selected).Timing, selected, {
      [&controls](const std::string& address) { controls.AddressEdit.SetText(address); },
      [&controls] { controls.Series1.Clear(); },
      [&controls](int stringNumber, double figure) {
        controls.Series1.AddXY(stringNumber, figure, "", clBlue);
        controls.Repaint();
      },
  });
  if (row.Timed) controls.CharPosEdit.SetText(std::to_string(row.Last));
  controls.ReportRichEdit.Add(TimedRowLine(name, row));
  return row;
}

void BenchmarkSelectedCandidate(const BenchmarkControls& controls) {
  RunBenchmark(controls);
  UpdateRunSpread(controls.Spread);
  UpdateAlignmentSpread(controls.Spread);
  SortReport(controls.ReportRichEdit);
}

void BenchmarkAllCandidates(const BenchmarkControls& controls) {
  // Comes before the first change to a control, so a refusal leaves the window as it was.
  if (!SetCurrentThreadPriority(ThreadPriority::Highest))
    throw EFailure(PriorityHighestFailedText);
  controls.BenchmarkAllButton.SetCaption("Running");
  controls.ReportRichEdit.Clear();
  controls.Label4.SetCaption("Benchmark");
  controls.Repaint();

  TRadioGroup& list = controls.FunctionSelectRadioGroup;
  const int count = static_cast<int>(list.Items().size());
  // The priority is already set here, which lets a hook read the nice value that was really
  // obtained.
  if (controls.OnRunStarted) controls.OnRunStarted(count);
  // For each row the selection comes first, then the timing, then the spreads and the sort. The
  // hooks run last and so find the row still selected and its line in the pane.
  ForEachRow(
      FirstRows(count),
      // The window shows the row under way as selected.
      [&](int index, int) { list.SetItemIndex(index); },
      [&](int) { return RunBenchmark(controls); },
      [&](int index, int, const TimedRow& row) {
        const std::string name = list.SelectedItem();
        UpdateRunSpread(controls.Spread);
        UpdateAlignmentSpread(controls.Spread);
        SortReport(controls.ReportRichEdit);
        if (controls.OnCandidateDone) controls.OnCandidateDone(index, name, TimedRowValueText(row));
        if (controls.OnRowTimed) controls.OnRowTimed(index, name, row);
      });

  controls.BenchmarkAllButton.SetCaption("Benchmark All");
  // Reached only when the loop ends without an exception. ReportFileLines is dereferenced, so it
  // must have been made by then.
  AppendRunToReportFile(controls.BenchmarkFileName, "benchmark", controls.ReportRichEdit, *controls.ReportFileLines);
}

void RepeatBenchmark(const BenchmarkControls& controls) {
  for (int run = 0; run < RepeatBenchCount; ++run) {
    BenchmarkSelectedCandidate(controls);
    UpdateRunSpread(controls.Spread);
    UpdateAlignmentSpread(controls.Spread);
  }
}
