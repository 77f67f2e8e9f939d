#pragma once
// Where a row's routine runs, decided here, above the timing and validation
// code, and handed down with the row: the built-in rows (and a user's rows
// loaded into this process, as a runner process loads its own) in this
// process, a user's rows from --candidate files and the runner twins in
// their runner process. The layers below never reach up for it.
#include "benchmark/RowTiming.h"
#include "candidates/CandidateRegistry.h"
#include "validation/RowValidation.h"

struct RowPlace {
  const TimingPlace& Timing;
  const ValidationPlace& Validation;
};

// The place of `row`: its runner's when it has one, else this process.
RowPlace PlaceOf(const RowUnderTest& row);
