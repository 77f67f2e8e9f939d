#pragma once
// The validation outcome, its verdict and a wrong result as record fields, in the order
// the runner writes them and the tool reads them.
#include <optional>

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
