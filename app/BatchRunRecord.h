#pragma once
// What the unattended run (-B, -V) records beside its report file: a word on
// standard error when Benchmark All does not get the highest priority, and,
// when asked for with --json or --csv, the export of the block it wrote (the
// report lines, each candidate with its value, unrounded, and the 255 points
// of its timing run, and the environment). It is built from the rows' records
// (OnRowTimed, OnRowValidated) and the end of the batch run, never from the
// pane's text or the chart; only the report lines are the pane's, as the
// report file takes them.
// When the run measured everything but its report file could not be written,
// the exports are written all the same and a line says where the results went.
// A run stopped by Ctrl-C (or SIGTERM) appends no block; the record then says
// on standard error how far it got, exports what was finished, marked
// interrupted, and makes the exit code 130.
#include <cstdio>
#include <optional>
#include <string>

#include "app/TimingCommands.h"
#include "benchmark/RowTiming.h"
#include "validation/RowValidation.h"
#include "platform/Environment.h"
#include "report/Export.h"

class TMainForm;

class BatchRunRecord {
 public:
  // `benchmark`: the run is Benchmark All (-B), else Validate All (-V).
  BatchRunRecord(bool benchmark, ExportTargets exports, std::FILE* err);

  // Chains the form's OnRunStarted, OnRowTimed and OnRowValidated after the
  // hooks it already has, and sets OnBatchRunDone. The form must outlive the
  // record's use of it.
  void Attach(TMainForm& form);

  // With a window on a display the report pane shows the run's results;
  // without one they are only in the progress lines on standard error.
  void SetWindowShown(bool shown) { windowShown_ = shown; }

  // Without a display Benchmark All's results on the benchmark strings are
  // checked after each candidate, and every candidate with a wrong one is
  // named on standard error (its value times a wrong routine) and its
  // failure put in the export. Off by default.
  void CheckBenchmarkResults(bool check) { checkResults_ = check; }

  // The document as the run so far filled it.
  const ExportDocument& Document() const { return document_; }

 private:
  void RunStarted(int count);
  void CheckResults(BenchRow& row);
  void RowTimed(const std::string& name, const TimedRow& row);
  void RowValidated(const std::string& name, const ValidatedRow& row);
  int RunDone(const TMainForm& form);
  void ReportFailed(const TMainForm& form);
  void FillDocument(const TMainForm& form);

  bool benchmark_;
  ExportTargets exports_;
  std::FILE* err_;
  std::optional<int> niceBefore_;
  std::optional<EnvironmentWatch> watch_;
  bool warned_ = false;
  bool windowShown_ = false;
  bool checkResults_ = false;
  int count_ = 0;
  ExportDocument document_;
};
