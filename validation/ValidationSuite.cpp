#include "validation/ValidationSuite.h"

#include "validation/RegisterCheck.h"
#include "validation/ValidationTests.h"

bool RunValidationSuite(TEdit& errorField) {
  return TestFixedCases(errorField) &&             //
         TestGrowingRandomString(errorField) &&    //
         TestMixedText(errorField) &&              //
         TestOneCharStrings(errorField) &&         //
         TestTwoCharStrings(errorField) &&         //
         TestThreeCharStrings(errorField) &&       //
         TestFourCharStrings(errorField) &&        //
         TestRegistersAndMmxState(errorField) &&   //
         TestFiveCharStrings(errorField) &&        //
         TestRunsOfA() &&                          //
         TestTripledStrings(errorField) &&         //
         TestPrefixedStrings(errorField) &&        //
         TestEightCharStrings(errorField) &&       //
         TestZeroLengthString();
}
