#include "validation/ValidationSuite.h"

#include "candidates/CandidateRegistry.h"
#include "validation/RegisterCheck.h"
#include "validation/ValidationTests.h"

bool RunValidationSuite(TEdit& errorField) {
  return TestFixedCases(CurrentCandidate, errorField) &&             //
         TestGrowingRandomString(CurrentCandidate, errorField) &&    //
         TestMixedText(CurrentCandidate, errorField) &&              //
         TestOneCharStrings(CurrentCandidate, errorField) &&         //
         TestTwoCharStrings(CurrentCandidate, errorField) &&         //
         TestThreeCharStrings(CurrentCandidate, errorField) &&       //
         TestFourCharStrings(CurrentCandidate, errorField) &&        //
         TestRegistersAndMmxState(CurrentCandidate, errorField) &&   //
         TestFiveCharStrings(CurrentCandidate, errorField) &&        //
         TestRunsOfA(CurrentCandidate) &&                            //
         TestTripledStrings(CurrentCandidate, errorField) &&         //
         TestPrefixedStrings(CurrentCandidate, errorField) &&        //
         TestEightCharStrings(CurrentCandidate, errorField) &&       //
         TestZeroLengthString(CurrentCandidate);
}
