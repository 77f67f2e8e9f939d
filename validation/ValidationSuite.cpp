#include "validation/ValidationSuite.h"

#include <cctype>
#include <string>

#include "candidates/CandidateRegistry.h"
#include "platform/FaultGuard.h"
#include "platform/GuardedCall.h"
#include "validation/RegisterCheck.h"
#include "validation/ValidationTests.h"

namespace {

using SuiteTest = bool (*)(TEdit&);

// The fourteen in their order, each on the selected candidate.
const SuiteTest SuiteTests[] = {
    [](TEdit& e) { return TestFixedCases(CurrentCandidate, e); },
    [](TEdit& e) { return TestGrowingRandomString(CurrentCandidate, e); },
    [](TEdit& e) { return TestMixedText(CurrentCandidate, e); },
    [](TEdit& e) { return TestOneCharStrings(CurrentCandidate, e); },
    [](TEdit& e) { return TestTwoCharStrings(CurrentCandidate, e); },
    [](TEdit& e) { return TestThreeCharStrings(CurrentCandidate, e); },
    [](TEdit& e) { return TestFourCharStrings(CurrentCandidate, e); },
    [](TEdit& e) { return TestRegistersAndMmxState(CurrentCandidate, e); },
    [](TEdit& e) { return TestFiveCharStrings(CurrentCandidate, e); },
    [](TEdit&) { return TestRunsOfA(CurrentCandidate); },
    [](TEdit& e) { return TestTripledStrings(CurrentCandidate, e); },
    [](TEdit& e) { return TestPrefixedStrings(CurrentCandidate, e); },
    [](TEdit& e) { return TestEightCharStrings(CurrentCandidate, e); },
    [](TEdit&) { return TestZeroLengthString(CurrentCandidate); },
};

// What the thunk noted during one test: a break of the calling contract on
// any of its probes (the register check's text; the register check itself
// looks at its own call only), else a change of the tool's state.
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

}  // namespace

bool RunValidationSuite(TEdit& errorField) {
  TakeContractBreaks();
  TakeStateBreakText();
  for (SuiteTest test : SuiteTests) {
    const SignalStateCheck signals;
    bool passed = false;
    try {
      passed = test(errorField);
    } catch (const EInputWrite& written) {
      BrokenDuring(signals);
      errorField.SetText(written.what());
      errorField.SetColor(clRed);
      return false;
    } catch (const EProcessorFault&) {
      // The strings in read-only memory fault on a write.
      const bool wroteInput = FaultWroteIntoArgumentString();
      BrokenDuring(signals);
      if (!wroteInput) throw;
      errorField.SetText(EInputWrite().what());
      errorField.SetColor(clRed);
      return false;
    } catch (...) {
      BrokenDuring(signals);
      throw;
    }
    const std::string broken = BrokenDuring(signals);
    if (!broken.empty()) {
      errorField.SetText(broken);
      // The register check's texts keep the field's colour, as that test does.
      if (broken.find("not preserved") == std::string::npos) errorField.SetColor(clRed);
      return false;
    }
    if (!passed) return false;
  }
  return true;
}
