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

void SetElsewhereValidation(ElsewhereValidation elsewhere) { Elsewhere() = std::move(elsewhere); }

ValidationOutcome ValidateSelectedRow() {
  // No earlier row's outcome may stand for this one when it fails before
  // the suite starts.
  SetLastValidationOutcome(ValidationOutcome{});
  if (!RunnerRowSelected()) return RunGuarded([] { return RunValidationSuite(); });
  try {
    ValidationOutcome outcome = Required().Validate(CurrentCandidateRow());
    if (outcome.Passed()) StrictAfterTheTests(outcome, Required().Check(CurrentCandidateRow()));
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

std::optional<ProbeMismatch> FirstWrongResultOfSelectedRow(const std::vector<CountedString>& benchmarkStrings) {
  if (!RunnerRowSelected())
    return RunGuarded([&] { return FirstWrongResult(CurrentCandidate, benchmarkStrings, {'T', 'X'}); });
  if (!Elsewhere().WrongOnBenchmarkStrings) Required();
  return Elsewhere().WrongOnBenchmarkStrings(CurrentCandidateRow());
}

StrictCheckResult CheckRow(int row) {
  const CandidateRow& r = CandidateRowAt(row);
  if (!r.InRunner) return StrictCheck(r.Entry);
  return Required().Check(row);
}

ValidatedRow ValidateCurrentRow() {
  ValidatedRow row;
  row.Address = SelectedAddressText();
  try {
    row.Outcome = ValidateSelectedRow();
    row.Passed = row.Outcome.Passed();
  } catch (const ERunnerFailure& e) {
    row.Outcome = LastValidationOutcome();
    row.RunnerFailure = e.what();
  } catch (const std::exception& e) {
    row.Outcome = LastValidationOutcome();
    row.Failure = e.what();
  }
  return row;
}
