/*
 * Times the selected candidate into one line of the report pane, then has the spreads updated and
 * the pane sorted. RunBenchmark is the step the three commands share: it turns a standard
 * exception into a report line, so a loop over candidates carries on past a failed one.
 * BenchmarkAllCandidates starts from an empty pane and appends the finished one to the report
 * file, while the other two commands add to what is there.
 */
#include "benchmark/BenchmarkDrivers.h"

#include <cstdio>
#include <exception>

#include "benchmark/RowTiming.h"
#include "benchmark/Spread.h"
#include "benchmark/TimingCore.h"
#include "candidates/CandidateRegistry.h"
#include "platform/Failure.h"
#include "platform/FaultGuard.h"
#include "platform/FixedTexts.h"
#include "platform/ThreadPriority.h"
#include "report/ReportLine.h"
#include "report/ReportOperations.h"
#include "report/ReportRun.h"

void RunBenchmark(const BenchmarkControls& controls) {
  // Read before the try block because the failure line needs the name as well.
  const std::string name = controls.FunctionSelectRadioGroup.SelectedItem();
  std::string line;
  try {
    const std::string address = SelectedAddressText();
    controls.AddressEdit.SetText(address);
    const int64_t frequency = ReadBenchmarkFrequency();
    // Cleared only once the address and the frequency are known: a failure in either leaves the
    // previous run's points on the chart.
    controls.Series1.Clear();
    // One guard around the whole run: setting it up costs nothing per call,
    // and none of it may sit inside the timed loops.
    FaultGuard guard;
    const TimingResult result = TimeSelectedRow(frequency, [&controls](int stringNumber, double figure) {
      controls.Series1.AddXY(stringNumber, figure, "", clBlue);
      controls.Repaint();
    });
    controls.CharPosEdit.SetText(std::to_string(result.Last));
    line = FormatReportLine(ResultLine(name, address, BenchmarkValueText(result.Total)));
  } catch (const std::exception&) {
    line = FormatReportLine(ExceptionLine(name, "9999"));
  }
  // A failed run adds its line here too, and BenchmarkAllCandidates relies on that when it takes
  // the last line as the new one.
  controls.ReportRichEdit.Add(std::move(line));
}

void BenchmarkSelectedCandidate(const BenchmarkControls& controls) {
  RunBenchmark(controls);
  UpdateRunSpread(controls.Spread);
  UpdateAlignmentSpread(controls.Spread);
  SortReport(controls.ReportRichEdit);
}

void BenchmarkAllCandidates(const BenchmarkControls& controls) {
  if (!SetCurrentThreadPriority(ThreadPriority::Highest))
    throw EFailure(PriorityHighestFailedText);
  controls.BenchmarkAllButton.SetCaption("Running");
  controls.ReportRichEdit.Clear();
  controls.Label4.SetCaption("Benchmark");
  controls.Repaint();

  const int count = static_cast<int>(controls.FunctionSelectRadioGroup.Items().size());
  if (controls.OnRunStarted) controls.OnRunStarted(count);
  for (int index = 0; index < count; ++index) {
    controls.FunctionSelectRadioGroup.SetItemIndex(index);
    RunBenchmark(controls);
    // The new line is the last one until the ordering moves it.
    const std::string& newLine = controls.ReportRichEdit[controls.ReportRichEdit.Count() - 1];
    // Parsed before the sort, since newLine refers to a place in the pane that may hold another
    // line afterwards.
    const ReportLine added = ParseReportLine(newLine);
    UpdateRunSpread(controls.Spread);
    UpdateAlignmentSpread(controls.Spread);
    SortReport(controls.ReportRichEdit);
    if (controls.OnCandidateDone) controls.OnCandidateDone(index, added.Name, added.Value);
  }

  controls.BenchmarkAllButton.SetCaption("Benchmark All");
  AppendRunToReportFile(controls.BenchmarkFileName, "benchmark", controls.ReportRichEdit, *controls.ReportFileLines);
}

void RepeatBenchmark(const BenchmarkControls& controls) {
  // Nothing here clears the pane, so 20 runs add 20 lines to it.
  for (int run = 0; run < RepeatBenchCount; ++run) {
    BenchmarkSelectedCandidate(controls);
    UpdateRunSpread(controls.Spread);
    UpdateAlignmentSpread(controls.Spread);
  }
}
