#pragma once
// A row's records as record fields, in the order the runner writes them and
// the tool reads them, each written by its Put and read by its Get: the
// file's rows, the validation outcome, its verdict and a wrong result, the
// strict check, the timing run's row and its strings' figures, the steadier
// figure. The records of the conversation itself are in
// runner/RunnerRecords.h.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "benchmark/RowTiming.h"
#include "benchmark/StableFigure.h"
#include "runner/RunnerProtocol.h"
#include "validation/StrictCheck.h"
#include "validation/ValidationOutcome.h"
#include "validation/ValidationVerdict.h"

// Loaded: the rows of the file the runner loaded, where it put them.
struct LoadedRowPlace {
  std::string Name;
  uint32_t Address = 0;
};
void PutLoaded(RecordWriter& record, const std::vector<LoadedRowPlace>& rows);
std::vector<LoadedRowPlace> GetLoaded(RecordReader& record);

void PutMismatch(RecordWriter& record, const std::optional<ProbeMismatch>& mismatch);
std::optional<ProbeMismatch> GetMismatch(RecordReader& record);

void PutVerdict(RecordWriter& record, const ValidationVerdict& verdict);
ValidationVerdict GetVerdict(RecordReader& record);

// The suite's outcome: the error field's message and mark, then the verdict.
void PutOutcome(RecordWriter& record, const ValidationOutcome& outcome);
ValidationOutcome GetOutcome(RecordReader& record);

// The timing run's row: address, whether it was timed, figure, last result,
// the strings' figures, the failure. Reading refuses a timed flag other than
// 0 or 1 and more figures than there are benchmark strings.
void PutTimedRow(RecordWriter& record, const TimedRow& row);
TimedRow GetTimedRow(RecordReader& record);

// StringTimed: one string's figure as the timing run gets it. Reading
// refuses a string number that is no benchmark string's.
struct StringFigure {
  int Number = 0;  // 1 .. BenchmarkStringCount
  double Figure = 0;
};
void PutStringTimed(RecordWriter& record, const StringFigure& point);
StringFigure GetStringTimed(RecordReader& record);

// Checked: the strict check's outcome: passed, probes, the failure's text
// (the failing probe itself stays in the runner).
void PutChecked(RecordWriter& record, const StrictCheckResult& result);
StrictCheckResult GetChecked(RecordReader& record);

// StableTimed: the steadier figure as measured, before the tool puts it at
// its own reference level: total, passes, stretches, the error, settled,
// seconds, budgets, the strings' figures and the drift reference. What the
// figure is put at, and the calling processor's own figures, do not cross:
// reading gives RawTotal as Total, scale 1. Reading refuses more figures
// than there are benchmark strings.
void PutStableTimed(RecordWriter& record, const StableFigure& figure);
StableFigure GetStableTimed(RecordReader& record);
