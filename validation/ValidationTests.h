#pragma once
// The validation tests that compare a candidate's results with known answers.
// Each calls the candidate it is given on strings it builds itself, puts the
// first kind of mismatch into the error field's record (ValidationOutcome.h)
// and returns true when it passed. The
// register and MMX-state check lives in RegisterCheck.h; RunValidationSuite
// (ValidationSuite.h) runs all fourteen in their order.
//
// Every call goes through CallCandidate, so a candidate that changes the
// tool's registers cannot derail the loops. A fault, or a call that does not
// return, comes out of the test as EProcessorFault and the caller decides
// what to do with it.
#include <cstdint>
#include <cstring>

#include "candidates/CharPosFunction.h"
#include "candidates/CountedString.h"
#include "candidates/ReferenceCharPos.h"
#include "platform/Failure.h"
#include "validation/ValidationOutcome.h"

// Raised by a test whose candidate wrote into the string it was probing (its
// length field, a character or the terminating zero changed); the suite
// makes it the candidate's failure.
class EInputWrite : public EFailure {
 public:
  EInputWrite() : EFailure("Wrote into its input string") {}
};

// The mismatch text: result and expected as unsigned 32-bit decimals, so a
// result of -1 reads 4294967295.
std::string MismatchText(int32_t result, int32_t expected);

bool TestFixedCases(CharPosFunction candidate, ValidationField& errorField);          // 1: 24 probes, marks the field Checked first
bool TestGrowingRandomString(CharPosFunction candidate, ValidationField& errorField); // 2: 10 000 probes
bool TestMixedText(CharPosFunction candidate, ValidationField& errorField);           // 3: 256 probes
bool TestOneCharStrings(CharPosFunction candidate, ValidationField& errorField);      // 4: 65 536 probes
bool TestTwoCharStrings(CharPosFunction candidate, ValidationField& errorField);      // 5: 1 030 301 probes
bool TestThreeCharStrings(CharPosFunction candidate, ValidationField& errorField);    // 6: 66 066 probes
bool TestFourCharStrings(CharPosFunction candidate, ValidationField& errorField);     // 7: 929 280 probes
bool TestFiveCharStrings(CharPosFunction candidate, ValidationField& errorField);     // 9: 4 077 216 probes
bool TestRunsOfA(CharPosFunction candidate);                                // 10: 512 probes, writes nothing
bool TestTripledStrings(CharPosFunction candidate, ValidationField& errorField);      // 11: 287 496 probes
bool TestPrefixedStrings(CharPosFunction candidate, ValidationField& errorField);     // 12: 279 936 probes
bool TestEightCharStrings(CharPosFunction candidate, ValidationField& errorField);    // 13: 39 366 probes
bool TestZeroLengthString(CharPosFunction candidate);                       // 14: 1 probe, writes nothing

// A string whose length field says 0 while its memory holds "z": kept from one
// run of TestZeroLengthString to the next (the next run releases it).
extern CountedString ZeroLengthTestString;

// Called at program end.
void ReleaseZeroLengthTestString();
