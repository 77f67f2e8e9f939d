#pragma once
// The fourteen tests and the strict check on the row a command hands down,
// at the place it hands down with it: the built-in rows in this process, a
// user's rows in their runner process (runner/), which runs the very same
// suite and check there and sends back what they gave. The window's
// commands and those without a window call these, never the suite on a
// runner row's stand-in.
#include <optional>
#include <vector>
#include <string>

#include "candidates/CandidateRegistry.h"
#include "validation/StrictCheck.h"
#include "validation/ValidationOutcome.h"
#include "validation/ValidationVerdict.h"

// Where a row's routine is validated: in this process
// (InProcessValidation) or in the row's runner process (runner/RunnerRows.h,
// which runs the very same suite and check there). The command picks the
// place with the row (app/RowPlace.h) and hands both down; nothing here
// looks at the selection. Each raises EProcessorFault for a fault or a call
// that did not return, and ERunnerFailure when the row's process failed it.
class ValidationPlace {
 public:
  // The suite's outcome on the row; when it raises, LastValidationOutcome
  // holds the outcome so far, as RunValidationSuite leaves it.
  virtual ValidationOutcome Validate(const RowUnderTest& row) const = 0;
  virtual StrictCheckResult Check(const RowUnderTest& row) const = 0;
  // The first wrong result on the benchmark strings with 'T' and 'X'
  // (FirstWrongResult): on `benchmarkStrings` in this process, on the
  // runner's own (the same strings) there.
  virtual std::optional<ProbeMismatch> WrongOnBenchmarkStrings(
      const RowUnderTest& row, const std::vector<CountedString>& benchmarkStrings) const = 0;

 protected:
  ~ValidationPlace() = default;
};

// This process, inside a fault guard. A runner row is refused with an
// EFailure: its address is another process's.
const ValidationPlace& InProcessValidation();

// The suite on `row` at `place`. Raises as RunValidationSuite does
// (LastValidationOutcome then holds the outcome so far), and ERunnerFailure
// for a runner row whose process failed it. A runner row passes only when
// its strict check passes too.
ValidationOutcome ValidateRow(const ValidationPlace& place, const RowUnderTest& row);

// The strict check on `row` at `place`, raising as above.
StrictCheckResult CheckRow(const ValidationPlace& place, const RowUnderTest& row);

// The first wrong result of `row` on the benchmark strings (see
// ValidationPlace). Raises as the calls do.
std::optional<ProbeMismatch> FirstWrongResultOfRow(const ValidationPlace& place, const RowUnderTest& row,
                                                   const std::vector<CountedString>& benchmarkStrings);

// One row of Validate All and of --validate as a record: the suite's outcome
// on it (as far as the suite got when it raised), and what ended it early.
struct ValidatedRow {
  std::string Address;  // the entry's address text (RowAddressText)
  bool Passed = false;
  ValidationOutcome Outcome;
  std::string RunnerFailure;  // the reason the row's runner process failed it; empty otherwise
  std::string Failure;        // the message of any other failure (a fault inside the routine, say)

  // The entry address's last hexadecimal digit; empty without an address.
  std::string AlignmentDigit() const { return Address.empty() ? std::string() : Address.substr(Address.size() - 1); }
};

// The suite on `row` at `place` (ValidateRow), every failure kept in the
// record; a Ctrl-C still leaves as EInterrupted.
ValidatedRow ValidateRowRecord(const ValidationPlace& place, const RowUnderTest& row);
