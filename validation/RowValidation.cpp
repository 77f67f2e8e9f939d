#include "validation/RowValidation.h"

#include "candidates/CandidateRegistry.h"
#include "platform/FaultGuard.h"
#include "validation/ValidationSuite.h"

namespace {

class InProcess final : public ValidationPlace {
 public:
  ValidationOutcome Validate(const RowUnderTest& row) const override {
    const CharPosFunction routine = RoutineInThisProcess(row);
    return RunGuarded([routine] { return RunValidationSuite(routine); });
  }

  StrictCheckResult Check(const RowUnderTest& row) const override { return StrictCheck(RoutineInThisProcess(row)); }

  std::optional<ProbeMismatch> WrongOnBenchmarkStrings(
      const RowUnderTest& row, const std::vector<CountedString>& benchmarkStrings) const override {
    const CharPosFunction routine = RoutineInThisProcess(row);
    return RunGuarded([&] { return FirstWrongResult(routine, benchmarkStrings, {'T', 'X'}); });
  }
};

// A user's routine passes only when it also keeps the contract where the
// fourteen tests do not look (reads past the allowed bytes, junk in bits 8-31
// of EAX, every alignment): their strict check runs after the tests, and a
// failure fails the row with the probe that showed it, in the error field too.
void StrictAfterTheTests(ValidationOutcome& outcome, const StrictCheckResult& strict) {
  if (strict.Passed) return;
  outcome.Verdict.Passed = false;
  outcome.Verdict.Test = 0;
  outcome.Verdict.StrictFailure = strict.Failure;
  outcome.Field.SetText("Strict check failed: " + strict.Failure);
  outcome.Field.SetMark(FieldMark::Wrong);
}

// A user's routine is no built-in row: its error field may say more than
// the test's text, and says the hint beside it.
void ShowHintInField(ValidationOutcome& outcome) {
  const ValidationVerdict& v = outcome.Verdict;
  if (v.Hint.empty() || !outcome.Field.HasText() || v.FieldText.empty()) return;
  outcome.Field.SetText(outcome.Field.Text() + " -- " + v.Hint);
}
}  // namespace

const ValidationPlace& InProcessValidation() {
  static const InProcess place{};
  return place;
}

ValidationOutcome ValidateRow(const ValidationPlace& place, const RowUnderTest& row) {
  // No earlier row's outcome may stand for this one when it fails before
  // the suite starts.
  SetLastValidationOutcome(ValidationOutcome{});
  if (!row.InRunner) return place.Validate(row);
  try {
    ValidationOutcome outcome = place.Validate(row);
    if (outcome.Passed()) StrictAfterTheTests(outcome, place.Check(row));
    else ShowHintInField(outcome);
    // Kept as the latest, as the suite keeps its own.
    SetLastValidationOutcome(outcome);
    return outcome;
  } catch (const ERunnerFailure& e) {
    // No suite's verdict: the reason is all there is (said as a fault's
    // message is, so that the exports carry it), and no earlier row's verdict
    // may stand for it.
    ValidationVerdict ended;
    ended.Passed = false;
    ended.Fault = e.what();
    SetLastValidationVerdict(ended);
    throw;
  }
}

std::optional<ProbeMismatch> FirstWrongResultOfRow(const ValidationPlace& place, const RowUnderTest& row,
                                                   const std::vector<CountedString>& benchmarkStrings) {
  return place.WrongOnBenchmarkStrings(row, benchmarkStrings);
}

StrictCheckResult CheckRow(const ValidationPlace& place, const RowUnderTest& row) { return place.Check(row); }

ValidatedRow ValidateRowRecord(const ValidationPlace& place, const RowUnderTest& row) {
  ValidatedRow record;
  record.Address = RowAddressText(row);
  try {
    record.Outcome = ValidateRow(place, row);
    record.Passed = record.Outcome.Passed();
  } catch (const ERunnerFailure& e) {
    record.Outcome = LastValidationOutcome();
    record.RunnerFailure = e.what();
  } catch (const std::exception& e) {
    record.Outcome = LastValidationOutcome();
    record.Failure = e.what();
  }
  return record;
}
