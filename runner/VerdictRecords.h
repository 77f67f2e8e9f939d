#pragma once
// A row's records as record fields, in the order the runner writes them and
// the tool reads them: the validation outcome, its verdict and a wrong
// result; the timing run's row.
#include <optional>

#include "benchmark/RowTiming.h"
#include "runner/RunnerProtocol.h"
#include "validation/ValidationOutcome.h"
#include "validation/ValidationVerdict.h"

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
