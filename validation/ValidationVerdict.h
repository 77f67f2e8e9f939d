#pragma once
// Why a candidate failed, in more words than the error field's text: which
// test, on which string (its length and where the sought character stands in
// it), which character, what the candidate returned and what was expected.
// The window's error field keeps its short mismatch text ("0 <> 1"); the
// commands without a window and the exports print this record beside it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "candidates/CharPosFunction.h"
#include "candidates/CountedString.h"

// One wrong result.
struct ProbeMismatch {
  bool NullString = false;  // the empty string as the null pointer
  int32_t Length = 0;       // what the length field says
  std::string Head;         // the string's first characters (at most 24)
  std::vector<int32_t> Positions;  // where the character stands among the Length characters, the first few
  int32_t Occurrences = 0;         // how often it stands there
  uint8_t Character = 0;
  int32_t Returned = 0;
  int32_t Expected = 0;
  int StringNumber = 0;  // 1..255 on the benchmark strings, 0 on a test's own string
};

// The wrong result `returned` of the probe (c, s) against `expected`.
ProbeMismatch MakeProbeMismatch(uint8_t c, const char* s, int32_t returned, int32_t expected);

struct ValidationVerdict {
  bool Passed = true;
  int Test = 0;                // 1..14: the test that failed or faulted; 0: none
  std::string FieldText;       // the error field's text the failing test wrote (empty: it writes none)
  std::optional<ProbeMismatch> Mismatch;  // the wrong result the field's text describes
  std::string Fault;           // the message of a fault raised inside the candidate
  // The mistake the routine most likely makes, with its mend
  // (validation/RoutineDiagnosis.h); empty when none is known.
  std::string Hint;
  // A loaded routine's strict check, run after the fourteen tests passed:
  // what its failing probe found (StrictCheckResult::Failure).
  std::string StrictFailure;
};

// "TestFixedCases" ... "TestZeroLengthString"; "" outside 1..14.
const char* ValidationTestName(int test);
// What the test covers, in a few words; "" outside 1..14.
const char* ValidationTestCovers(int test);

// "string of length 8 "YY123456", character 'Y' (89) at 1, 2: returned 2,
// expected 1"; on the benchmark strings led by "benchmark string N, ".
std::string DescribeProbeMismatch(const ProbeMismatch& mismatch);
// One line: the error field's (or the mismatch's) short text first, then in
// brackets the test and the probe; a fault's message, then the test it came
// from; a failed strict check's line; each followed by " -- " and the hint
// when there is one. Empty for a verdict that passed.
std::string DescribeVerdict(const ValidationVerdict& verdict);

// The first wrong result of `candidate` on `strings` (string k + 1 at [k])
// with each of `characters`, against the reference scan, through the guarded
// call; nullopt when all are right. A fault raises as in the tests.
std::optional<ProbeMismatch> FirstWrongResult(CharPosFunction candidate, const std::vector<CountedString>& strings,
                                              const std::vector<uint8_t>& characters);

// The tests' side of the record. NoteMismatch keeps the latest wrong result
// of the running test (a later one replaces it, as the error field's text is
// replaced); RunValidationSuite takes it after each test.
void NoteMismatch(uint8_t c, const char* s, int32_t returned, int32_t expected);
std::optional<ProbeMismatch> TakeNotedMismatch();
