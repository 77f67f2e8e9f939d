#include "validation/RowValidation.h"

#include "candidates/CandidateRegistry.h"
#include "platform/FaultGuard.h"
#include "validation/ValidationSuite.h"

namespace {
ElsewhereValidation& Elsewhere() {
  static ElsewhereValidation elsewhere;
  return elsewhere;
}

const ElsewhereValidation& Required() {
  const ElsewhereValidation& elsewhere = Elsewhere();
  if (!elsewhere.Validate || !elsewhere.Check)
    throw EFailure("this row's routine runs in a runner process, and none can be started here");
  return elsewhere;
}
}  // namespace

void SetElsewhereValidation(ElsewhereValidation elsewhere) { Elsewhere() = std::move(elsewhere); }

bool ValidateSelectedRow(TEdit& errorField) {
  if (!RunnerRowSelected()) return RunGuarded([&] { return RunValidationSuite(errorField); });
  return Required().Validate(CurrentCandidateRow(), errorField);
}

StrictCheckResult CheckRow(int row) {
  const CandidateRow& r = CandidateRowAt(row);
  if (!r.InRunner) return StrictCheck(r.Entry);
  return Required().Check(row);
}
