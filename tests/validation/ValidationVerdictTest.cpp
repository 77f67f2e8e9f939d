// Why a candidate failed: the record the suite keeps beside the error field,
// whose text stays the short mismatch text.
#include "validation/ValidationVerdict.h"
#include "tests/validation/SuiteField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "benchmark/BenchmarkStrings.h"
#include "candidates/CandidateRegistry.h"
#include "platform/FaultGuard.h"
#include "platform/X87.h"
#include "tests/validation/Fixtures.h"
#include "validation/ValidationSuite.h"
#include "validation/ValidationTests.h"

namespace {

class ValidationVerdictTest : public ::testing::Test {
 protected:
  // The control word is processor state that outlives a test, so each test sets the tools' word
  // before its body and TearDown puts the default back.
  void SetUp() override { SetX87ControlWord(ToolControlWord); }
  void TearDown() override {
    CurrentCandidate = saved_;
    SetX87ControlWord(DefaultControlWord);
  }
  ValidationField errorField;

 private:
  // Read while the fixture is constructed, before the body assigns a candidate; TearDown writes it
  // back so that the global does not leak into later tests.
  CharPosFunction saved_ = CurrentCandidate;
};

TEST_F(ValidationVerdictTest, TheSuiteKeepsTheTestAndTheProbeBesideTheFieldText) {
  struct Case {
    const char* what;
    CharPosFunction candidate;
    int test;
    const char* field;         // the error field's text, as it always was
    const char* verdictField;  // the part of it the verdict takes as the failing test's
    int32_t length;
    // Positions count from 1, and an empty list means the character is absent and 0 is expected.
    // In the first case the string has length 8, so its zero byte would be position 9, which is
    // the wrong result returned.
    std::vector<int32_t> positions;
    // Unsigned, so 0xA3 is 163 here; as a signed byte it would be -93, the difference the second
    // case turns on.
    uint8_t character;
    int32_t returned, expected;
  } cases[] = {
      {"finds the terminator", ReturnsTerminatorPosition, 1, "9 <> 0", "9 <> 0", 8, {}, 0, 9, 0},
      {"sign-extends the character", SignExtendsCharacterOnly, 3, "0 <> 63", "0 <> 63", 93, {63}, 0xA3, 0, 63},
      // Test 14 writes nothing: the field keeps Test 8's text, the verdict
      // does not take it for its own.
      {"non-null is non-empty", NonNullIsNonEmpty, 14, "Passed register test", "", 0, {}, 'z', 1, 0},
  };
  for (const Case& c : cases) {
    CurrentCandidate = c.candidate;
    // Cleared per case, so "Passed register test" in the third case can only come from an earlier
    // test of the same run, not from the case before.
    errorField.SetText("");
    EXPECT_FALSE(RunGuarded([&] { return RunSuiteInto(errorField); })) << c.what;
    EXPECT_EQ(errorField.Text(), c.field) << c.what;
    const ValidationVerdict& v = LastValidationVerdict();
    EXPECT_FALSE(v.Passed) << c.what;
    EXPECT_EQ(v.Test, c.test) << c.what;
    EXPECT_EQ(v.FieldText, c.verdictField) << c.what;
    EXPECT_TRUE(v.Fault.empty()) << c.what;
    // ASSERT because the lines below dereference the mismatch; a missing one ends the whole test,
    // later cases included.
    ASSERT_TRUE(v.Mismatch) << c.what;
    EXPECT_FALSE(v.Mismatch->NullString) << c.what;
    EXPECT_EQ(v.Mismatch->Length, c.length) << c.what;
    EXPECT_EQ(v.Mismatch->Positions, c.positions) << c.what;
    EXPECT_EQ(v.Mismatch->Character, c.character) << c.what;
    EXPECT_EQ(v.Mismatch->Returned, c.returned) << c.what;
    EXPECT_EQ(v.Mismatch->Expected, c.expected) << c.what;
    // 0 stands for no benchmark string; the numbers of those start at 1.
    EXPECT_EQ(v.Mismatch->StringNumber, 0) << c.what;
  }
}

TEST_F(ValidationVerdictTest, TheReasonInOneLine) {
  CurrentCandidate = ReturnsTerminatorPosition;
  RunGuarded([&] { return RunSuiteInto(errorField); });
  EXPECT_EQ(DescribeVerdict(LastValidationVerdict()),
            "9 <> 0 [test 1 (24 fixed cases: the empty string, short strings, runs of Y, the zero byte behind the "
            "last character): string of length 8 \"12345678\", character 0 absent: returned 9, expected 0] -- finds "
            "the terminating zero byte behind the last character: look at the first Len characters only (Len at "
            "[EDX - 4])");

  CurrentCandidate = NonNullIsNonEmpty;
  RunGuarded([&] { return RunSuiteInto(errorField); });
  EXPECT_EQ(DescribeVerdict(LastValidationVerdict()),
            "1 <> 0 [test 14 (a string whose length field says 0 while its memory holds the character): string of "
            "length 0 at a non-null pointer, character 'z' (122) absent: returned 1, expected 0] -- reads the "
            "characters although the length field says 0: check the length first, a length of 0 means no characters");

  // A register break has no wrong result: the field's text and the test,
  // the first whose probes showed it.
  CurrentCandidate = Broken_IncrementsEsi;
  RunGuarded([&] { return RunSuiteInto(errorField); });
  EXPECT_EQ(LastValidationVerdict().Test, 1);
  EXPECT_FALSE(LastValidationVerdict().Mismatch);
  EXPECT_EQ(errorField.Text(), "EBX, EDI or ESI register not preserved");
  EXPECT_EQ(DescribeVerdict(LastValidationVerdict()),
            errorField.Text() +
                " [test 1 (24 fixed cases: the empty string, short strings, runs of Y, the zero byte behind the last "
                "character)]");

  CurrentCandidate = CorrectFixture;
  EXPECT_TRUE(RunGuarded([&] { return RunSuiteInto(errorField); }));
  EXPECT_TRUE(LastValidationVerdict().Passed);
  EXPECT_EQ(LastValidationVerdict().Test, 0);
  EXPECT_EQ(DescribeVerdict(LastValidationVerdict()), "");
}

TEST_F(ValidationVerdictTest, AFaultIsKeptWithTheTestItCameFromAndPassesOn) {
  CurrentCandidate = Broken_ReadsNull;
  EXPECT_THROW(RunGuarded([&] { return RunSuiteInto(errorField); }), EProcessorFault);
  const ValidationVerdict& v = LastValidationVerdict();
  EXPECT_FALSE(v.Passed);
  EXPECT_EQ(v.Test, 1);
  EXPECT_FALSE(v.Fault.empty());
  EXPECT_EQ(DescribeVerdict(v), v.Fault + " in test 1 (" + ValidationTestCovers(1) + ") -- " + v.Hint);
  EXPECT_FALSE(v.Hint.empty());
}

// The silent test notes its wrong result although it writes nothing.
TEST_F(ValidationVerdictTest, TheRunsOfANoteTheirWrongResult) {
  // Empties the note first, so that a mismatch left by an earlier test cannot pass for this one's.
  TakeNotedMismatch();
  EXPECT_FALSE(TestRunsOfA(BlindAfter200));
  const std::optional<ProbeMismatch> m = TakeNotedMismatch();
  ASSERT_TRUE(m);
  // The candidate sees 200 characters, so the first run to defeat it has its 'T' at 201, the last
  // position of a string of length 201.
  EXPECT_EQ(m->Length, 201);
  EXPECT_EQ(m->Positions, std::vector<int32_t>{201});
  EXPECT_EQ(m->Character, 'T');
  EXPECT_EQ(m->Returned, 0);
  EXPECT_EQ(m->Expected, 201);
  // Only the first 24 characters are kept as the head, so the 'T' at 201 does not appear in it.
  EXPECT_EQ(m->Head, std::string(24, 'A'));
  EXPECT_FALSE(TakeNotedMismatch()) << "taken once";
}

TEST_F(ValidationVerdictTest, TheFirstWrongResultOnTheBenchmarkStrings) {
  BuildBenchmarkStrings();
  // The correct candidate gives no mismatch over the same strings and characters, which shows that
  // the results below come from the candidate and not from the strings.
  EXPECT_FALSE(RunGuarded([] { return FirstWrongResult(CorrectFixture, BenchmarkStrings, {'T', 'X'}); }));
  // String 200 is the first with a character past the 200 it sees: its
  // first 'X', right behind the 'T' at 200.
  const std::optional<ProbeMismatch> m =
      RunGuarded([] { return FirstWrongResult(BlindAfter200, BenchmarkStrings, {'T', 'X'}); });
  ASSERT_TRUE(m);
  EXPECT_EQ(m->StringNumber, 200);
  EXPECT_EQ(m->Character, 'X');
  EXPECT_EQ(m->Returned, 0);
  EXPECT_EQ(m->Expected, 201);
  // 199 % 17 is 12, so the length is 212: the 'T' at 200 is followed by twelve 'X', at 201 to 212.
  EXPECT_EQ(m->Length, 200 + 199 % 17);
  EXPECT_EQ(m->Occurrences, 199 % 17);
  // The text lists four positions and counts the rest: 201 to 204 and 8 more make the 12
  // occurrences.
  EXPECT_EQ(DescribeProbeMismatch(*m), "benchmark string 200, string of length 212 \"" + std::string(24, 'A') +
                                           "\"..., character 'X' (88) at 201, 202, 203, 204 and 8 more: returned 0, "
                                           "expected 201");
  // 'T' alone: string 201, whose 'T' stands at 201.
  const std::optional<ProbeMismatch> t =
      RunGuarded([] { return FirstWrongResult(BlindAfter200, BenchmarkStrings, {'T'}); });
  ASSERT_TRUE(t);
  // String 200 no longer fails when only 'T' is asked for, because its 'T' at 200 is still within
  // the 200 characters seen.
  EXPECT_EQ(t->StringNumber, 201);
  EXPECT_EQ(t->Positions, std::vector<int32_t>{201});
  EXPECT_EQ(t->Expected, 201);
  ReleaseBenchmarkStrings();
}

}  // namespace
