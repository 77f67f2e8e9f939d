/*
 * Turns the hooks of a running batch into an export document, messages on standard error and the
 * run's exit code. The record reads the nice value when it is constructed, so it has to exist
 * before the batch changes the priority; Attach then hangs it on the form. The start of a run
 * empties the document, each row adds one candidate, and the end goes through RunDone or, when the
 * report file failed, ReportFailed. Both endings use FillDocument to add the pane's lines and the
 * environment.
 */
#include "app/BatchRunRecord.h"

#include <utility>

#include "app/MainForm.h"
#include "app/RowPlace.h"
#include "benchmark/BenchmarkStrings.h"
#include "candidates/CandidateRegistry.h"
#include "platform/FaultGuard.h"
#include "platform/Interrupt.h"
#include "platform/ThreadPriority.h"
#include "report/FileRules.h"
#include "report/PaneText.h"
#include "validation/RowValidation.h"
#include "validation/ValidationSuite.h"
#include "validation/ValidationVerdict.h"

BatchRunRecord::BatchRunRecord(bool benchmark, ExportTargets exports, std::FILE* err)
    : benchmark_(benchmark), exports_(std::move(exports)), err_(err), niceBefore_(CurrentNice()) {
  document_.Command = benchmark ? "benchmark" : "validate";
}

void BatchRunRecord::Attach(TMainForm& form) {
  // Copied before the assignment and captured by value: a lambda that looked the hook up in the
  // form later would find and call itself.
  RunStartedHook started = form.OnRunStarted;
  form.OnRunStarted = [this, started](int count) {
    if (started) started(count);
    RunStarted(count);
  };
  RowTimedHook timed = form.OnRowTimed;
  form.OnRowTimed = [this, timed](int index, const std::string& name, const TimedRow& row) {
    if (timed) timed(index, name, row);
    RowTimed(name, row);
  };
  RowValidatedHook validated = form.OnRowValidated;
  form.OnRowValidated = [this, validated](int index, const std::string& name, const ValidatedRow& row) {
    if (validated) validated(index, name, row);
    RowValidated(name, row);
  };
  form.OnBatchRunDone = [this, &form] { return RunDone(form); };
  form.OnBatchReportFailed = [this, &form](const std::string&) { ReportFailed(form); };
}

void BatchRunRecord::RunStarted(int count) {
  // The drivers set the priority before they start; this is the first moment
  // at which it can be read.
  const ThreadPriority level = benchmark_ ? ThreadPriority::Highest : ThreadPriority::Lowest;
  watch_.emplace(-1, niceBefore_, NiceValueOf(level));
  // RunDone takes the number of candidates as the number of finished rows, so rows of an earlier
  // run must not remain.
  document_.Candidates.clear();
  count_ = count;
  if (!benchmark_ || warned_) return;
  EnvironmentRecord priority;
  priority.NiceAsked = NiceValueOf(level);
  priority.NiceObtained = CurrentNice();
  // A lower nice value is a higher priority: with -10 asked, -10 or -15 counts as raised and 0
  // does not, nor does a value that could not be read.
  priority.PriorityRaised = priority.NiceObtained && *priority.NiceObtained <= *priority.NiceAsked;
  const std::string warning = PriorityWarning(priority);
  if (warning.empty()) return;
  warned_ = true;
  std::fprintf(err_, "charpos: %s\n", warning.c_str());
  std::fflush(err_);
}

void BatchRunRecord::RowTimed(const std::string& name, const TimedRow& timed) {
  if (!benchmark_) return;
  BenchRow row;
  row.Name = name;
  row.AlignmentDigit = timed.AlignmentDigit();
  // The figure as measured: the report line shows it rounded, the export
  // keeps every digit, as --bench's does. A row whose timing failed has no
  // value that could mislead.
  if (timed.Timed) {
    row.Runs.push_back(MeasuredRun{timed.Figure, timed.Points, std::nullopt});
    // Must come before the conversion below, which takes the mismatch from the row.
    if (checkResults_) CheckResults(row);
  }
  document_.Candidates.push_back(BenchExportCandidate(row));
}

void BatchRunRecord::RowValidated(const std::string& name, const ValidatedRow& row) {
  if (benchmark_) return;
  ExportCandidate candidate{name, row.AlignmentDigit(), {}, {}, std::nullopt};
  candidate.Verdict = row.Passed ? "Passed" : "Failed";
  const ValidationVerdict& verdict = row.Outcome.Verdict;
  // A row can fail although its verdict passed; it is then exported as Failed without failure
  // details.
  if (!row.Passed && !verdict.Passed) candidate.Failure = ExportFailureOf(verdict);
  document_.Candidates.push_back(std::move(candidate));
}

void BatchRunRecord::CheckResults(BenchRow& row) {
  // The row just timed is still the selected one, as Benchmark All left it.
  const RowUnderTest selected = SelectedRow();
  try {
    row.WrongOnStrings = FirstWrongResultOfRow(PlaceOf(selected).Validation, selected, BenchmarkStrings);
  } catch (const std::exception&) {
    return;  // a fault: its timing run failed the same way and says so
  }
  if (!row.WrongOnStrings) return;
  std::fprintf(err_, "charpos: %s returns wrong results on the benchmark strings, so its value times a wrong routine: %s\n",
               row.Name.c_str(), DescribeProbeMismatch(*row.WrongOnStrings).c_str());
  std::fflush(err_);
}

void BatchRunRecord::FillDocument(const TMainForm& form) {
  document_.Lines = PaneLines(form.ReportRichEdit);
  // Without a started run there is no watch yet, and Finish needs one.
  if (!watch_) watch_.emplace(-1, niceBefore_, std::nullopt);
  document_.Environment = watch_->Finish();
  DescribeMachine(document_);
}

int BatchRunRecord::RunDone(const TMainForm& form) {
  const int done = static_cast<int>(document_.Candidates.size());
  // A signal that arrives after the last row does not count: 12 of 80 rows is interrupted, 80 of
  // 80 is complete.
  const bool interrupted = InterruptRequested() && done < count_;
  if (interrupted) {
    std::fprintf(err_, "charpos: interrupted after %d of %d candidates\n", done, count_);
    std::fflush(err_);
  }
  int exitCode = interrupted ? ExitInterrupted : ExitSuccess;
  if (!exports_.Any()) return exitCode;
  FillDocument(form);
  document_.Interrupted = interrupted;
  // The exports are written for an interrupted run too, but a failed write does not replace its
  // exit code.
  if (!WriteExports(document_, exports_, err_) && !interrupted) exitCode = ExitFailure;
  return exitCode;
}

void BatchRunRecord::ReportFailed(const TMainForm& form) {
  std::string where;
  const auto add = [&where](const std::string& path) { where += (where.empty() ? "" : ", ") + FullPath(path); };
  if (exports_.Any()) {
    FillDocument(form);
    // Each format is written by itself, so that the message names just the files that were really
    // written.
    if (!exports_.Json.empty() && WriteExports(document_, {exports_.Json, {}}, err_)) add(exports_.Json);
    if (!exports_.Csv.empty() && WriteExports(document_, {{}, exports_.Csv}, err_))
      for (const std::string& path : ExportCsvPaths(exports_.Csv)) add(path);
  }
  if (where.empty()) where = windowShown_ ? "the report pane, which can be saved" : "the progress lines above";
  std::fprintf(err_, "charpos: the report file could not be written (%s); this run's results are in %s.\n",
               windowShown_ ? "see the message in the window" : "see below", where.c_str());
  std::fflush(err_);
}
