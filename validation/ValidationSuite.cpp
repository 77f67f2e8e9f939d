#include "validation/ValidationSuite.h"

#include <exception>

#include "candidates/CandidateRegistry.h"
#include "platform/Interrupt.h"
#include "validation/RegisterCheck.h"
#include "validation/ValidationTests.h"

namespace {

thread_local ValidationVerdict Latest;

// Runs test number `test`, and when it fails keeps why in Latest: the text it
// wrote into the field (none for the tests that write nothing) and the wrong
// result it noted. A fault is kept with the test it came from and passes on.
template <typename Test>
bool Run(int test, TEdit& errorField, Test&& run) {
  ThrowIfInterrupted();
  TakeNotedMismatch();
  Latest.Test = test;
  bool passed;
  try {
    passed = run();
  } catch (const std::exception& e) {
    Latest.Passed = false;
    Latest.Fault = e.what();
    throw;
  }
  if (passed) return true;
  Latest.Passed = false;
  Latest.Mismatch = TakeNotedMismatch();
  // Tests 10 and 14 leave the field as it was; its text is then not theirs.
  if (test != 10 && test != 14) Latest.FieldText = errorField.Text();
  return false;
}

}  // namespace

bool RunValidationSuite(TEdit& errorField) {
  Latest = ValidationVerdict{};
  const CharPosFunction c = CurrentCandidate;
  TEdit& f = errorField;
  const bool passed = Run(1, f, [&] { return TestFixedCases(c, f); }) &&             //
                      Run(2, f, [&] { return TestGrowingRandomString(c, f); }) &&    //
                      Run(3, f, [&] { return TestMixedText(c, f); }) &&              //
                      Run(4, f, [&] { return TestOneCharStrings(c, f); }) &&         //
                      Run(5, f, [&] { return TestTwoCharStrings(c, f); }) &&         //
                      Run(6, f, [&] { return TestThreeCharStrings(c, f); }) &&       //
                      Run(7, f, [&] { return TestFourCharStrings(c, f); }) &&        //
                      Run(8, f, [&] { return TestRegistersAndMmxState(c, f); }) &&   //
                      Run(9, f, [&] { return TestFiveCharStrings(c, f); }) &&        //
                      Run(10, f, [&] { return TestRunsOfA(c); }) &&                  //
                      Run(11, f, [&] { return TestTripledStrings(c, f); }) &&        //
                      Run(12, f, [&] { return TestPrefixedStrings(c, f); }) &&       //
                      Run(13, f, [&] { return TestEightCharStrings(c, f); }) &&      //
                      Run(14, f, [&] { return TestZeroLengthString(c); });
  if (passed) Latest.Test = 0;
  return passed;
}

const ValidationVerdict& LastValidationVerdict() { return Latest; }
