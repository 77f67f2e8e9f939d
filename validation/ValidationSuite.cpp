#include "validation/ValidationSuite.h"

#include <cctype>
#include <csignal>
#include <exception>
#include <string>

#include "candidates/CandidateRegistry.h"
#include "platform/FaultGuard.h"
#include "platform/GuardedCall.h"
#include "platform/Interrupt.h"
#include "validation/RegisterCheck.h"
#include "validation/RoutineDiagnosis.h"
#include "validation/ValidationTests.h"

namespace {

// The run under way, and after it the latest run's outcome on this thread.
thread_local ValidationOutcome LatestOutcome;
thread_local ValidationVerdict& Latest = LatestOutcome.Verdict;

// What the thunk noted during one test: a break of the calling contract on
// any of its probes (the register check's text; the register check itself
// looks at its own call only), else a change of the tool's state, each put
// back already. Empty when there was none.
std::string BrokenDuring(const SignalStateCheck& signals) {
  const uint32_t breaks = TakeContractBreaks();
  std::string state = TakeStateBreakText();
  const std::string signalChanges = signals.Changes();
  if (!signalChanges.empty()) state += (state.empty() ? "" : "; ") + signalChanges;
  if (breaks) return ContractBreakText(breaks);
  if (state.empty()) return state;
  // As a sentence of its own in the error field ("x87" stays as it is).
  if (state.compare(0, 3, "x87") != 0) state[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(state[0])));
  return state;
}

// The test fails with `text` in the error field, marked Wrong; but the
// register check's texts keep the field's mark, as that test does.
bool Fail(ValidationField& errorField, const std::string& text) {
  errorField.SetText(text);
  if (text.find("not preserved") == std::string::npos) errorField.SetMark(FieldMark::Wrong);
  TakeNotedMismatch();
  Latest.Passed = false;
  Latest.FieldText = text;
  return false;
}

// Runs test number `test`, and when it fails keeps why in Latest: the text it
// wrote into the field (none for the tests that write nothing) and the wrong
// result it noted. A fault is kept with the test it came from and passes on.
// After the test, what its probes broke or changed fails it (see above),
// and a write into its input string does.
template <typename Test>
bool Run(int test, CharPosFunction candidate, ValidationField& errorField, Test&& run) {
  ThrowIfInterrupted();
  TakeNotedMismatch();
  Latest.Test = test;
  const SignalStateCheck signals;
  bool passed;
  try {
    passed = run();
  } catch (const EInputWrite& written) {
    BrokenDuring(signals);
    return Fail(errorField, written.what());
  } catch (const EProcessorFault& e) {
    // The constant strings are read-only: a write into one faults.
    const bool wroteInput = FaultWroteIntoArgumentString();
    BrokenDuring(signals);
    if (wroteInput) return Fail(errorField, EInputWrite().what());
    Latest.Passed = false;
    Latest.Fault = e.what();
    // An access violation may be the usual null string or convention
    // mistake; a hang or an illegal instruction says enough by itself.
    if (e.Signal() == SIGSEGV) Latest.Hint = DiagnoseRoutine(candidate);
    throw;
  } catch (const std::exception& e) {
    BrokenDuring(signals);
    Latest.Passed = false;
    Latest.Fault = e.what();
    throw;
  }
  if (const std::string broken = BrokenDuring(signals); !broken.empty()) return Fail(errorField, broken);
  if (passed) return true;
  Latest.Passed = false;
  Latest.Mismatch = TakeNotedMismatch();
  // The register check's failures name their mend already.
  if (test != 8) Latest.Hint = DiagnoseRoutine(candidate);
  // Tests 10 and 14 leave the field as it was; its text is then not theirs.
  if (test != 10 && test != 14) Latest.FieldText = errorField.Text();
  return false;
}

}  // namespace

ValidationOutcome RunValidationSuite() { return RunValidationSuite(CurrentCandidate); }

ValidationOutcome RunValidationSuite(CharPosFunction candidate) {
  LatestOutcome = ValidationOutcome{};
  TakeContractBreaks();
  TakeStateBreakText();
  const CharPosFunction c = candidate;
  ValidationField& f = LatestOutcome.Field;
  const bool passed = Run(1, c, f, [&] { return TestFixedCases(c, f); }) &&             //
                      Run(2, c, f, [&] { return TestGrowingRandomString(c, f); }) &&    //
                      Run(3, c, f, [&] { return TestMixedText(c, f); }) &&              //
                      Run(4, c, f, [&] { return TestOneCharStrings(c, f); }) &&         //
                      Run(5, c, f, [&] { return TestTwoCharStrings(c, f); }) &&         //
                      Run(6, c, f, [&] { return TestThreeCharStrings(c, f); }) &&       //
                      Run(7, c, f, [&] { return TestFourCharStrings(c, f); }) &&        //
                      Run(8, c, f, [&] { return TestRegistersAndMmxState(c, f); }) &&   //
                      Run(9, c, f, [&] { return TestFiveCharStrings(c, f); }) &&        //
                      Run(10, c, f, [&] { return TestRunsOfA(c); }) &&                  //
                      Run(11, c, f, [&] { return TestTripledStrings(c, f); }) &&        //
                      Run(12, c, f, [&] { return TestPrefixedStrings(c, f); }) &&       //
                      Run(13, c, f, [&] { return TestEightCharStrings(c, f); }) &&      //
                      Run(14, c, f, [&] { return TestZeroLengthString(c); });
  if (passed) Latest.Test = 0;
  return LatestOutcome;
}

const ValidationVerdict& LastValidationVerdict() { return Latest; }

void SetLastValidationVerdict(ValidationVerdict verdict) { SetLastValidationOutcome(OutcomeOf(std::move(verdict))); }

const ValidationOutcome& LastValidationOutcome() { return LatestOutcome; }

void SetLastValidationOutcome(ValidationOutcome outcome) {
  LatestOutcome = std::move(outcome);
  LatestOutcome.Field.OnChange = nullptr;
}

ValidationOutcome OutcomeOf(ValidationVerdict verdict) {
  ValidationOutcome outcome;
  outcome.Verdict = std::move(verdict);
  return outcome;
}
