#pragma once
// The fourteen tests and the strict check on a row wherever its routine
// lives: the built-in rows in this process, a user's rows in their runner
// process (runner/), which runs the very same suite and check there and
// sends back what they gave. The drivers and the commands without a window
// call these, never the suite on a runner row's CurrentCandidate.
#include <functional>
#include <optional>
#include <vector>
#include <string>

#include "controls/FormControls.h"
#include "validation/StrictCheck.h"
#include "validation/ValidationVerdict.h"

// How rows whose routine is in another process are validated; installed by
// the layer that runs those processes. Each raises EProcessorFault for a
// fault or a call that did not return, ERunnerFailure when the process
// failed the row, as the suite and the check do in this process.
struct ElsewhereValidation {
  // The wrong result on the runner's own benchmark strings.
  std::function<std::optional<ProbeMismatch>(int row)> WrongOnBenchmarkStrings;
  // Sets the error field as the suite left it, also before it raises.
  std::function<bool(int row, TEdit& errorField)> Validate;
  std::function<StrictCheckResult(int row)> Check;
};
void SetElsewhereValidation(ElsewhereValidation elsewhere);

// The suite on the selected routine, inside a fault guard: CurrentCandidate,
// or the runner row CurrentCandidateRow when it stands in for one;
// the error field ends as the suite left it. Raises as RunValidationSuite
// does, and ERunnerFailure for a runner row whose process failed it.
bool ValidateSelectedRow(TEdit& errorField);

// The strict check on row `row`, raising as above.
StrictCheckResult CheckRow(int row);

// The first wrong result of the selected routine on the benchmark strings
// with 'T' and 'X' (FirstWrongResult): the caller's, for a routine in this
// process; the runner's for a runner row. Raises as the calls do.
std::optional<ProbeMismatch> FirstWrongResultOfSelectedRow(const std::vector<CountedString>& benchmarkStrings);
