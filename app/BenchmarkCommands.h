#pragma once
// The benchmark commands of the main window: the timing run of the selected
// candidate and the three commands around it (Benchmark, Benchmark All,
// Repeat Bench). The timing gives a record (benchmark/RowTiming.h); this is
// where it becomes the address and result fields, the chart's points and the
// pane's line.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/SpreadFields.h"
#include "benchmark/RowTiming.h"
#include "controls/FormControls.h"

constexpr int RepeatBenchCount = 20;

// Called after each row of Benchmark All with its index, its name and its
// record (the exports of -B are made from these).
using RowTimedHook = std::function<void(int index, const std::string& name, const TimedRow& row)>;

// The controls and the window state the benchmark commands read and write;
// the form hands them in.
struct BenchmarkControls {
  TRadioGroup& FunctionSelectRadioGroup;
  TEdit& AddressEdit;
  TEdit& CharPosEdit;
  TLineSeries& Series1;
  TReportPane& ReportRichEdit;
  TButton& BenchmarkAllButton;
  TLabel& Label4;
  SpreadControls Spread;
  TRepaint Repaint;
  const RunStartedHook& OnRunStarted;
  const CandidateDoneHook& OnCandidateDone;
  const RowTimedHook& OnRowTimed;
  const std::string& BenchmarkFileName;
  // Made when the window is created; only Benchmark All uses it.
  const std::unique_ptr<std::vector<std::string>>& ReportFileLines;
};

// The pane's line of a timed row: "name TAB digit TAB value", or "name TAB
// Exception TAB 9999" for a run that failed.
std::string TimedRowLine(const std::string& name, const TimedRow& row);
// The value text of a timed row as its line shows it ("9999" for a failure).
std::string TimedRowValueText(const TimedRow& row);

// Times the selected row (SelectedRow, where PlaceOf puts it): AddressEdit gets its address, Series1 the 255 blue
// points, CharPosEdit the last result, the pane one line "name TAB digit TAB
// value". Lets no error escape: any failure (counter, processor fault,
// floating point) ends the run with "name TAB Exception TAB 9999", leaving
// the points drawn so far, CharPosEdit and AddressEdit as they are. Returns
// the row's record.
TimedRow RunBenchmark(const BenchmarkControls& controls);

// Benchmark: the timing run, both spreads, the ordering.
void BenchmarkSelectedCandidate(const BenchmarkControls& controls);

// Benchmark All: highest priority (raises PriorityHighestFailedText before
// touching anything), every candidate
// in list order with spreads and ordering after each, then one block in the
// benchmark report file.
void BenchmarkAllCandidates(const BenchmarkControls& controls);

// Repeat Bench: 20 times Benchmark, each followed by both spreads again.
void RepeatBenchmark(const BenchmarkControls& controls);
