/*
 * Builds a record of one wrong result and turns a verdict into one line of text. During a test,
 * NoteMismatch stores the record in a slot that TakeNotedMismatch empties, so the taker must run
 * on the same thread, after the test and before the next one. FirstWrongResult bypasses that slot
 * and returns its record directly. DescribeVerdict then joins whichever parts of the verdict are
 * filled in and leaves out the empty ones.
 */
#include "validation/ValidationVerdict.h"

#include <cstdio>
#include <cstring>

#include "validation/ValidationTests.h"

namespace {

constexpr size_t HeadLength = 24;
constexpr size_t PositionsKept = 4;

thread_local std::optional<ProbeMismatch> Noted;

std::string CharacterText(uint8_t c) {
  char text[32];
  // The range starts above the space, so a space or an apostrophe is shown by number alone: 89
  // gives 'Y' (89), but 32 gives just 32.
  if (c >= 0x21 && c <= 0x7E && c != '\'')
    std::snprintf(text, sizeof text, "'%c' (%u)", c, c);
  else
    std::snprintf(text, sizeof text, "%u", c);
  return text;
}

// The characters as a C string literal would write them, so that a zero
// byte or a byte above 127 stays visible and the line stays one line.
std::string Quoted(const std::string& bytes) {
  std::string out = "\"";
  for (const char ch : bytes) {
    // Without the cast, a byte above 127 could be negative where char is signed and would print as
    // a long run of F digits instead of two.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c <= 0x7E && c != '"' && c != '\\') {
      out += ch;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    }
  }
  return out + "\"";
}

}  // namespace

ProbeMismatch MakeProbeMismatch(uint8_t c, const char* s, int32_t returned, int32_t expected) {
  ProbeMismatch m;
  m.Character = c;
  m.Returned = returned;
  m.Expected = expected;
  if (!s) {
    m.NullString = true;
    return m;
  }
  // The length field occupies the four bytes just before the characters, so the null pointer has
  // to be dealt with before this read. The field decides how much is examined, not a terminating
  // zero: with length 0 over a "z" in memory, the head stays empty and no occurrence is counted.
  std::memcpy(&m.Length, s - 4, sizeof m.Length);
  const auto* bytes = reinterpret_cast<const uint8_t*>(s);
  m.Head.assign(s, static_cast<size_t>(m.Length) < HeadLength ? static_cast<size_t>(m.Length) : HeadLength);
  for (int32_t i = 0; i < m.Length; ++i) {
    if (bytes[i] != c) continue;
    // Positions count from 1. Counting goes on after the list is full, so six Y's sought with 'Y'
    // keep 1, 2, 3, 4 and an Occurrences of 6, later described as "and 2 more".
    if (m.Positions.size() < PositionsKept) m.Positions.push_back(i + 1);
    ++m.Occurrences;
  }
  return m;
}

const char* ValidationTestName(int test) {
  static const char* const names[] = {"TestFixedCases",       "TestGrowingRandomString", "TestMixedText",
                                      "TestOneCharStrings",   "TestTwoCharStrings",      "TestThreeCharStrings",
                                      "TestFourCharStrings",  "TestRegistersAndMmxState", "TestFiveCharStrings",
                                      "TestRunsOfA",          "TestTripledStrings",      "TestPrefixedStrings",
                                      "TestEightCharStrings", "TestZeroLengthString"};
  return test >= 1 && test <= 14 ? names[test - 1] : "";
}

const char* ValidationTestCovers(int test) {
  static const char* const covers[] = {
      "24 fixed cases: the empty string, short strings, runs of Y, the zero byte behind the last character",
      "a string growing by one random character in front, up to 10001 characters",
      "93 distinct characters, four above 127, each sought",
      "every one-character string with every character",
      "two-character strings",
      "three-character strings with characters that do not occur",
      "four-character strings",
      "the registers and the MMX state",
      "five-character strings",
      "runs of A before a T, up to 256 characters",
      "a five-character string three times over",
      "a 68-character prefix before six characters",
      "eight-character strings",
      "a string whose length field says 0 while its memory holds the character"};
  return test >= 1 && test <= 14 ? covers[test - 1] : "";
}

std::string DescribeProbeMismatch(const ProbeMismatch& m) {
  std::string text;
  if (m.StringNumber > 0) text = "benchmark string " + std::to_string(m.StringNumber) + ", ";
  if (m.NullString) {
    text += "the empty string (null pointer)";
  } else {
    text += "string of length " + std::to_string(m.Length);
    if (m.Length == 0) text += " at a non-null pointer";
    // The dots show that the head was cut: a length of 30 prints 24 characters and then "...".
    if (m.Length > 0) text += " " + Quoted(m.Head) + (static_cast<size_t>(m.Length) > m.Head.size() ? "..." : "");
  }
  text += ", character " + CharacterText(m.Character);
  if (m.Occurrences == 0) {
    text += m.NullString ? "" : " absent";
  } else {
    text += " at ";
    for (size_t i = 0; i < m.Positions.size(); ++i) text += (i ? ", " : "") + std::to_string(m.Positions[i]);
    if (m.Occurrences > static_cast<int32_t>(m.Positions.size()))
      text += " and " + std::to_string(m.Occurrences - static_cast<int32_t>(m.Positions.size())) + " more";
  }
  return text + ": returned " + std::to_string(m.Returned) + ", expected " + std::to_string(m.Expected);
}

namespace {
// The failed test and its probe, or the fault, without the hint.
std::string DescribeFailedTest(const ValidationVerdict& v) {
  const std::string test =
      v.Test > 0 ? "test " + std::to_string(v.Test) + " (" + ValidationTestCovers(v.Test) + ")" : std::string();
  // A fault outranks a mismatch: the field text and any recorded probe are left out of the line.
  if (!v.Fault.empty()) return v.Fault + (test.empty() ? "" : " in " + test);
  std::string head = v.FieldText;
  // A test that writes no field text still gets the short form, rebuilt from its record, such as
  // "0 <> 1".
  if (head.empty() && v.Mismatch) head = MismatchText(v.Mismatch->Returned, v.Mismatch->Expected);
  std::string detail = test;
  if (v.Mismatch) detail += (detail.empty() ? "" : ": ") + DescribeProbeMismatch(*v.Mismatch);
  if (head.empty()) return detail;
  return detail.empty() ? head : head + " [" + detail + "]";
}
}  // namespace

std::string DescribeVerdict(const ValidationVerdict& v) {
  if (v.Passed) return "";
  const std::string hint = v.Hint.empty() ? "" : " -- " + v.Hint;
  if (!v.StrictFailure.empty()) return "strict check after the fourteen tests: " + v.StrictFailure + hint;
  return DescribeFailedTest(v) + hint;
}

std::optional<ProbeMismatch> FirstWrongResult(CharPosFunction candidate, const std::vector<CountedString>& strings,
                                              const std::vector<uint8_t>& characters) {
  for (size_t k = 0; k < strings.size(); ++k) {
    const char* s = strings[k].Data();
    for (const uint8_t c : characters) {
      // The expected value is computed before the candidate runs, so a candidate that writes into
      // the string cannot influence it.
      const int32_t expected = ReferenceCharPos(c, s);
      const int32_t returned = CallCandidate(candidate, c, s);
      if (returned == expected) continue;
      ProbeMismatch m = MakeProbeMismatch(c, s, returned, expected);
      // The index starts at 0 but string numbers start at 1, because 0 marks a test's own string.
      m.StringNumber = static_cast<int>(k) + 1;
      return m;
    }
  }
  return std::nullopt;
}

void NoteMismatch(uint8_t c, const char* s, int32_t returned, int32_t expected) {
  // The record copies what it needs from the string, so it stays valid after the test changes or
  // releases it.
  Noted = MakeProbeMismatch(c, s, returned, expected);
}

std::optional<ProbeMismatch> TakeNotedMismatch() {
  std::optional<ProbeMismatch> m = std::move(Noted);
  // Moving out of an optional leaves it engaged, so without the reset the next call would return
  // an emptied record as if a new mismatch had been noted.
  Noted.reset();
  return m;
}
