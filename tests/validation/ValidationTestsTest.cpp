#include "validation/ValidationTests.h"
#include "tests/validation/SuiteField.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "candidates/CandidateRegistry.h"
#include "candidates/QzvGroups.h"
#include "tests/validation/Fixtures.h"
#include "validation/RegisterCheck.h"
#include "validation/ValidationSuite.h"

namespace {

using namespace std::string_literals;

// Selects a candidate for one test and puts the previous one back: the
// single tests are handed `candidate`, the suite reads CurrentCandidate.
class WithCandidate : public ::testing::Test {
 protected:
  void TearDown() override { CurrentCandidate = saved_; }
  void Use(CharPosFunction chosen) { candidate = CurrentCandidate = chosen; }
  ValidationField errorField;
  CharPosFunction candidate = nullptr;

 private:
  CharPosFunction saved_ = CurrentCandidate;
};

struct NamedTest {
  const char* name;
  std::function<bool(CharPosFunction, ValidationField&)> run;
};

// Every test in the order of the suite.
const std::vector<NamedTest>& AllTests() {
  static const std::vector<NamedTest> tests = {
      {"TestFixedCases", TestFixedCases},
      {"TestGrowingRandomString", TestGrowingRandomString},
      {"TestMixedText", TestMixedText},
      {"TestOneCharStrings", TestOneCharStrings},
      {"TestTwoCharStrings", TestTwoCharStrings},
      {"TestThreeCharStrings", TestThreeCharStrings},
      {"TestFourCharStrings", TestFourCharStrings},
      {"TestRegistersAndMmxState", TestRegistersAndMmxState},
      {"TestFiveCharStrings", TestFiveCharStrings},
      {"TestRunsOfA", [](CharPosFunction c, ValidationField&) { return TestRunsOfA(c); }},
      {"TestTripledStrings", TestTripledStrings},
      {"TestPrefixedStrings", TestPrefixedStrings},
      {"TestEightCharStrings", TestEightCharStrings},
      {"TestZeroLengthString", [](CharPosFunction c, ValidationField&) { return TestZeroLengthString(c); }},
  };
  return tests;
}

TEST(MismatchText, WritesBothNumbersUnsigned) {
  EXPECT_EQ(MismatchText(0, 8), "0 <> 8");
  EXPECT_EQ(MismatchText(-1, 1), "4294967295 <> 1");
  EXPECT_EQ(MismatchText(9, 0), "9 <> 0");
  EXPECT_EQ(MismatchText(INT32_MIN, 74), "2147483648 <> 74");
}

TEST(ReferenceCharPos, LooksAtTheLengthFieldOnly) {
  CountedString withZero(std::string_view("ab\0c", 4));
  EXPECT_EQ(ReferenceCharPos('a', nullptr), 0);
  EXPECT_EQ(ReferenceCharPos(0, nullptr), 0);
  EXPECT_EQ(ReferenceCharPos(0, withZero.Data()), 3);
  EXPECT_EQ(ReferenceCharPos('c', withZero.Data()), 4);
  EXPECT_EQ(ReferenceCharPos('d', withZero.Data()), 0);
  CountedString terminatorOnly(std::string_view("abc"));
  EXPECT_EQ(ReferenceCharPos(0, terminatorOnly.Data()), 0);  // the terminator is not a character
  CountedString zeroLength(std::string_view("z"));
  zeroLength.SetLengthField(0);
  EXPECT_EQ(ReferenceCharPos('z', zeroLength.Data()), 0);
}

// Probe counts of a passing candidate, test by test and for the whole suite.
TEST_F(WithCandidate, ProbeCountsOfAPassingCandidate) {
  const long expected[] = {24, 10000, 256, 65536, 1030301, 66066, 929280, 1, 4077216, 512, 287496, 279936, 39366, 1};
  Use(CountingFixture);
  long total = 0;
  for (size_t i = 0; i < AllTests().size(); ++i) {
    ProbeCount = 0;
    EXPECT_TRUE(AllTests()[i].run(candidate, errorField)) << AllTests()[i].name;
    EXPECT_EQ(ProbeCount, expected[i]) << AllTests()[i].name;
    total += expected[i];
  }
  ProbeCount = 0;
  EXPECT_TRUE(RunSuiteInto(errorField));
  EXPECT_EQ(ProbeCount, total);
  EXPECT_EQ(total, 6785991);
}

// A string of the given byte values.
std::string Chars(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// The texts the tests of the mixed and the prefixed strings are built from.
const std::string mixed =
    "abcdefghijklmnopqrstuvwzxyABCDEFGHIJKLMNOPQRSTUVWZX1234567890"
    "\x40\xA3\x24\x7B\x5B\x5D\x7D\x7C\x7E\x5C\x2B\xB4\xA8\x2C\x2E\x2D"
    "\x21\x22\x23\xA4\x25\x26\x2F\x28\x29\x3D\x3F\x60\x5E\x2A\x5F\x3A";
const std::string prefix =
    "ABCDEFGHIJKLMNOPQRTSUVZXY"
    "\x21\x22\x23\xA4\x25\x26\x2F\x28\x29\x3D\x3F\x60\x5E\x2A\x5F\x3A\x3B"
    "1234567890"
    "\x2B\xB4\xA8\x2D\x2E\x2C\x3C\x40\xA3\x24\x5B\x5D\x7D\x7C\x7E\x5C";

// Each probe sees the characters its loops give, outermost loop first.
TEST_F(WithCandidate, ProbesSeeTheGivenStringsInLoopOrder) {
  const std::string tripleFirst = Chars({100, 210, 20, 35, 55});
  const std::string tripleLast = Chars({110, 220, 30, 40, 60});
  struct Case {
    int test;  // index into AllTests()
    int firstChr;
    std::string firstBytes;
    int lastChr;
    std::string lastBytes;
  } cases[] = {
      {0, 'Y', "", 0, "12345678"},
      {2, 0, mixed, 255, mixed},
      {3, 0, Chars({0}), 255, Chars({255})},
      {4, 0, Chars({0, 0}), 100, Chars({100, 100})},
      {5, 60, Chars({0, 140, 230}), 80, Chars({10, 150, 255})},
      {6, 0, Chars({0, 230, 85, 70}), 255, Chars({10, 240, 90, 74})},
      {7, 8, "Welcome my dear - to the register check", 8, "Welcome my dear - to the register check"},
      {8, 100, Chars({0, 15, 205, 30, 40}), 255, Chars({5, 20, 210, 40, 50})},
      {9, 'T', "T", 'X', std::string(255, 'A') + "T"},
      {10, 20, tripleFirst + tripleFirst + tripleFirst, 25, tripleLast + tripleLast + tripleLast},
      {11, 0, prefix + Chars({0, 0, 0, 0, 0, 0}), 5, prefix + Chars({5, 5, 5, 5, 5, 5})},
      {12, 0, Chars({0, 1, 2, 3, 4, 5, 6, 7}), 5, Chars({2, 3, 4, 5, 6, 7, 8, 9})},
      {13, 'z', "", 'z', ""},
  };
  Use(RecordingFixture);
  for (const Case& c : cases) {
    RecordedProbes.clear();
    const NamedTest& test = AllTests()[c.test];
    EXPECT_TRUE(test.run(candidate, errorField)) << test.name;
    ASSERT_FALSE(RecordedProbes.empty()) << test.name;
    EXPECT_EQ(RecordedProbes.front().chr, c.firstChr) << test.name;
    EXPECT_EQ(RecordedProbes.front().bytes, c.firstBytes) << test.name;
    EXPECT_EQ(RecordedProbes.back().chr, c.lastChr) << test.name;
    EXPECT_EQ(RecordedProbes.back().bytes, c.lastBytes) << test.name;
  }
  // The constant strings hold distinct bytes; no prefix byte is below 33.
  EXPECT_EQ(mixed.size(), 93u);
  EXPECT_EQ(std::set<char>(mixed.begin(), mixed.end()).size(), 93u);
  EXPECT_EQ(prefix.size(), 68u);
  EXPECT_EQ(std::set<char>(prefix.begin(), prefix.end()).size(), 68u);
  for (char ch : prefix) EXPECT_GE(static_cast<uint8_t>(ch), 33);
}

TEST_F(WithCandidate, CorrectCandidatesPassTheWholeSuite) {
  for (CharPosFunction candidate :
       {CorrectFixture, CharPos_QZV_Hll_1_a, CharPos_QZV_Hll_1_b, CharPos_QZV_Hll_1_c, CharPos_QZV_Hll_1_d}) {
    Use(candidate);
    errorField.SetMark(FieldMark::Cleared);
    errorField.SetText("");
    EXPECT_TRUE(RunSuiteInto(errorField));
    EXPECT_EQ(errorField.Mark(), FieldMark::Checked);
    EXPECT_EQ(errorField.Text(), "Passed register test");
  }
}

// Each test calls the candidate it is handed, whatever row is selected.
TEST_F(WithCandidate, TestsCallTheCandidateTheyAreGivenNotTheSelectedOne) {
  Use(ReturnsTerminatorPosition);
  for (const NamedTest& test : AllTests()) {
    ProbeCount = 0;
    EXPECT_TRUE(test.run(CountingFixture, errorField)) << test.name;
    EXPECT_GT(ProbeCount, 0) << test.name;
  }
}

TEST_F(WithCandidate, FixedCasesSetTheFieldGreenAndKeepItsText) {
  errorField.SetMark(FieldMark::Wrong);
  errorField.SetText("earlier text");
  Use(CorrectFixture);
  EXPECT_TRUE(TestFixedCases(candidate, errorField));
  EXPECT_EQ(errorField.Mark(), FieldMark::Checked);
  EXPECT_EQ(errorField.Text(), "earlier text");
}

// A wrong candidate is caught by the test named for its fault, with its
// message on red, and the suite stops there.
TEST_F(WithCandidate, WrongCandidatesAreCaughtWithTheirMessage) {
  struct Case {
    const char* what;
    CharPosFunction candidate;
    int test;
    const char* message;
    bool suiteShowsIt;  // false where an earlier test may catch it first
  } cases[] = {
      {"finds the terminator", ReturnsTerminatorPosition, 0, "9 <> 0", true},
      {"stops at a zero byte", StopsAtZeroByte, 3, "0 <> 1", false},
      {"sign-extends the character only", SignExtendsCharacterOnly, 2, "0 <> 63", true},
  };
  for (const Case& c : cases) {
    Use(c.candidate);
    errorField.SetMark(FieldMark::Checked);
    errorField.SetText("");
    EXPECT_FALSE(AllTests()[c.test].run(candidate, errorField)) << c.what;
    EXPECT_EQ(errorField.Text(), c.message) << c.what;
    EXPECT_EQ(errorField.Mark(), FieldMark::Wrong) << c.what;

    errorField.SetText("");
    EXPECT_FALSE(RunSuiteInto(errorField)) << c.what;
    EXPECT_EQ(errorField.Mark(), FieldMark::Wrong) << c.what;
    if (c.suiteShowsIt) {
      EXPECT_EQ(errorField.Text(), c.message) << c.what;
    }
  }
}

// A zero byte inside a string is an ordinary character. Tests 1 and 3 hold
// none inside their strings and pass such a candidate; Test 4 catches it at
// the string of the one zero byte, and only there.
TEST_F(WithCandidate, StopsAtZeroByteIsCaughtByTheOneCharStrings) {
  Use(StopsAtZeroByte);
  errorField.SetText("");
  EXPECT_TRUE(TestFixedCases(candidate, errorField));
  EXPECT_TRUE(TestMixedText(candidate, errorField));
  EXPECT_EQ(errorField.Text(), "");
  EXPECT_EQ(errorField.Mark(), FieldMark::Checked);
  std::vector<std::string> texts;
  errorField.OnChange = [&] {
    if (texts.empty() || texts.back() != errorField.Text()) texts.push_back(errorField.Text());
  };
  EXPECT_FALSE(TestOneCharStrings(candidate, errorField));
  errorField.OnChange = nullptr;
  EXPECT_EQ(texts, std::vector<std::string>{"0 <> 1"});
  EXPECT_EQ(errorField.Mark(), FieldMark::Wrong);
}

// Tests 10 and 14 fail silently: the field keeps what Test 8 wrote.
TEST_F(WithCandidate, SilentTestsLeaveTheFieldAsItWas) {
  Use(NonNullIsNonEmpty);
  errorField.SetText("");
  EXPECT_FALSE(RunSuiteInto(errorField));
  EXPECT_EQ(errorField.Mark(), FieldMark::Checked);
  EXPECT_EQ(errorField.Text(), "Passed register test");
  EXPECT_FALSE(TestZeroLengthString(candidate));

  Use(BlindAfter200);
  errorField.SetMark(FieldMark::Cleared);
  errorField.SetText("kept");
  EXPECT_FALSE(TestRunsOfA(candidate));
  EXPECT_EQ(errorField.Mark(), FieldMark::Cleared);
  EXPECT_EQ(errorField.Text(), "kept");
}

// One wrong answer each: the probe of `chr` on a string of exactly `bytes`.
struct WrongProbe {
  std::string bytes;
  uint8_t chr;
  int32_t result;
};
std::vector<WrongProbe> WrongProbes;

// Right answers, counted, except at the probes listed in WrongProbes.
CHARPOS_CC int32_t WrongAtGivenProbes(uint32_t chr, const char* str) {
  ++ProbeCount;
  const std::string s = Bytes(str);
  for (const WrongProbe& wrong : WrongProbes)
    if (wrong.chr == static_cast<uint8_t>(chr) && wrong.bytes == s) return wrong.result;
  return CorrectFixture(chr, str);
}

// Two wrong probes in one test, the second later in its loops. Tests 1 and 3
// stop at the first mismatch. The nested-loop tests end only the character
// loop at a mismatch and go on with the next string, so the later mismatch
// overwrites the message, and the test fails after all its loops: every
// probe is made except those left in the two character loops.
TEST_F(WithCandidate, MismatchStopsOneLoopTestsButOnlyTheCharacterLoopOfNestedOnes) {
  const std::string tripleFirst = Chars({100, 210, 20, 35, 55});
  const std::string tripleLast = Chars({110, 220, 25, 40, 60});
  struct Case {
    int test;  // index into AllTests()
    WrongProbe first;
    WrongProbe later;
    std::vector<std::string> messages;  // every text the field showed, in turn
    long probes;
  } cases[] = {
      // Test 1: case 5 ("XY") and case 7; stops after the fifth probe.
      {0, {"XY", 'Y', 1000}, {"1234567Y", 'Y', 2000}, {"1000 <> 2"}, 5},
      // Test 3: "C" (67) is sought before "b" (98); stops after 68 probes.
      {2, {mixed, 'C', 1000}, {mixed, 'b', 2000}, {"1000 <> 29"}, 68},
      {3, {Chars({7}), 7, 1000}, {Chars({200}), 3, 2000}, {"1000 <> 1", "2000 <> 0"}, 65536 - 248 - 252},
      {4, {Chars({3, 7}), 0, 99}, {Chars({4, 0}), 0, 0}, {"99 <> 0", "0 <> 2"}, 1030301 - 100 - 100},
      {5, {Chars({2, 141, 240}), 65, 1000}, {Chars({9, 150, 255}), 60, 2000}, {"1000 <> 0", "2000 <> 0"},
       66066 - 15 - 20},
      // Test 7's later mismatch is its very last probe.
      {6, {Chars({1, 231, 86, 71}), 86, 1000}, {Chars({10, 240, 90, 74}), 255, 2000}, {"1000 <> 3", "2000 <> 0"},
       929280 - 169 - 0},
      {8, {Chars({0, 15, 205, 30, 40}), 205, 1000}, {Chars({5, 20, 210, 40, 50}), 100, 2000},
       {"1000 <> 3", "2000 <> 0"}, 4077216 - 50 - 155},
      {10, {tripleFirst + tripleFirst + tripleFirst, 20, 1000}, {tripleLast + tripleLast + tripleLast, 25, 2000},
       {"1000 <> 3", "2000 <> 3"}, 287496 - 5 - 0},
      {11, {prefix + Chars({0, 1, 2, 3, 4, 5}), 3, 1000}, {prefix + Chars({5, 5, 5, 5, 5, 0}), 0, 2000},
       {"1000 <> 72", "2000 <> 74"}, 279936 - 2 - 5},
      {12, {Chars({0, 1, 2, 3, 4, 5, 6, 7}), 0, 1000}, {Chars({2, 3, 4, 5, 6, 7, 8, 9}), 5, 2000},
       {"1000 <> 1", "2000 <> 4"}, 39366 - 5 - 0},
  };
  Use(WrongAtGivenProbes);
  for (const Case& c : cases) {
    const NamedTest& test = AllTests()[c.test];
    WrongProbes = {c.first, c.later};
    std::vector<std::string> texts;
    errorField.OnChange = nullptr;
    errorField.SetText("");
    errorField.SetMark(FieldMark::Checked);
    errorField.OnChange = [&] {
      if (!errorField.Text().empty() && (texts.empty() || texts.back() != errorField.Text()))
        texts.push_back(errorField.Text());
    };
    ProbeCount = 0;
    EXPECT_FALSE(test.run(candidate, errorField)) << test.name;
    EXPECT_EQ(texts, c.messages) << test.name;
    EXPECT_EQ(errorField.Mark(), FieldMark::Wrong) << test.name;
    EXPECT_EQ(ProbeCount, c.probes) << test.name;
  }
  errorField.OnChange = nullptr;
  WrongProbes.clear();
}

TEST_F(WithCandidate, ZeroLengthTestStringLivesUntilReplacedOrReleased) {
  Use(CorrectFixture);
  EXPECT_TRUE(TestZeroLengthString(candidate));
  const char* p = ZeroLengthTestString.Data();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ZeroLengthTestString.Length(), 0);
  EXPECT_EQ(p[0], 'z');
  EXPECT_EQ(p[1], '\0');
  EXPECT_TRUE(TestZeroLengthString(candidate));
  ASSERT_NE(ZeroLengthTestString.Data(), nullptr);
  EXPECT_EQ(ZeroLengthTestString.Data()[0], 'z');
  ReleaseZeroLengthTestString();
  EXPECT_EQ(ZeroLengthTestString.Data(), nullptr);
}

}  // namespace
