#pragma once
// The fourteen tests and the strict check on a row wherever its routine
// lives: the built-in rows in this process, a user's rows in their runner
// process (runner/), which runs the very same suite and check there and
// sends back what they gave. The window's commands and those without a window
// call these, never the suite on a runner row's CurrentCandidate.
#include <functional>
#include <optional>
#include <vector>
#include <string>

#include "validation/StrictCheck.h"
#include "validation/ValidationOutcome.h"
#include "validation/ValidationVerdict.h"

// How rows whose routine is in another process are validated; installed by
// the layer that runs those processes. Each raises EProcessorFault for a
// fault or a call that did not return, ERunnerFailure when the process
// failed the row, as the suite and the check do in this process.
struct ElsewhereValidation {
  // The wrong result on the runner's own benchmark strings.
  std::function<std::optional<ProbeMismatch>(int row)> WrongOnBenchmarkStrings;
  // The suite's outcome there; when it raises, LastValidationOutcome holds
  // the outcome so far, as the suite leaves it here.
  std::function<ValidationOutcome(int row)> Validate;
  std::function<StrictCheckResult(int row)> Check;
};
void SetElsewhereValidation(ElsewhereValidation elsewhere);

// The suite on the selected routine, inside a fault guard: CurrentCandidate,
// or the runner row CurrentCandidateRow when it stands in for one. Raises as
// RunValidationSuite does (LastValidationOutcome then holds the outcome so
// far), and ERunnerFailure for a runner row whose process failed it.
ValidationOutcome ValidateSelectedRow();

// The strict check on row `row`, raising as above.
StrictCheckResult CheckRow(int row);

// The first wrong result of the selected routine on the benchmark strings
// with 'T' and 'X' (FirstWrongResult): the caller's, for a routine in this
// process; the runner's for a runner row. Raises as the calls do.
std::optional<ProbeMismatch> FirstWrongResultOfSelectedRow(const std::vector<CountedString>& benchmarkStrings);

// One row of Validate All and of --validate as a record: the suite's outcome
// on it (as far as the suite got when it raised), and what ended it early.
struct ValidatedRow {
  std::string Address;  // the entry's address text (SelectedAddressText)
  bool Passed = false;
  ValidationOutcome Outcome;
  std::string RunnerFailure;  // the reason the row's runner process failed it; empty otherwise
  std::string Failure;        // the message of any other failure (a fault inside the routine, say)

  // The entry address's last hexadecimal digit; empty without an address.
  std::string AlignmentDigit() const { return Address.empty() ? std::string() : Address.substr(Address.size() - 1); }
};

// The suite on the current row (ValidateSelectedRow), every failure kept in
// the record; a Ctrl-C still leaves as EInterrupted.
ValidatedRow ValidateCurrentRow();
