#include "validation/ValidationTests.h"

#include <string>
#include <string_view>
#include <vector>

#include "validation/ValidationRandom.h"
#include "validation/ValidationVerdict.h"

CountedString ZeroLengthTestString;

namespace {

// The field gets the short text; the whole probe is noted beside it for the
// commands that say more.
void ReportMismatch(ValidationField& errorField, uint8_t c, const char* s, int32_t result, int32_t expected) {
  NoteMismatch(c, s, result, expected);
  errorField.SetText(MismatchText(result, expected));
  errorField.SetMark(FieldMark::Wrong);
}

// The known answers for the characters first..last in one string: the same
// as ReferenceCharPos, worked out once per string in one backward pass
// instead of one scan per probe. Entries outside first..last are scratch.
class FirstPositions {
 public:
  FirstPositions(const CountedString& s, int first, int last) {
    for (int c = first; c <= last; ++c) at_[c] = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.Data());
    for (int32_t i = s.Length(); i > 0; --i) at_[bytes[i - 1]] = i;
  }
  int32_t operator[](int c) const { return at_[c]; }

 private:
  int32_t at_[256];
};

// A counted string of one length whose characters the nested loops change in
// place, one combination after the other: the same bytes at the same offset
// modulo 16 as a fresh string per combination, without the allocation.
class ProbeString {
 public:
  explicit ProbeString(size_t length) : s_(static_cast<int32_t>(length), '\0') {}
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(s_.MutableData()); }
  const CountedString& Str() const { return s_; }

 private:
  CountedString s_;
};

// The strings of the growing test, which puts one byte in front of the
// string at every step. Each lies where a fresh heap string would, at offset
// 8 modulo 16, and looks like one (reference count 1, length, terminating
// zero, zero bytes after it), but is not copied whole every step: prepending
// moves the start by one, so sixteen staggered copies take turns, copy
// len % 16 holding the string of length len. When its turn comes again,
// sixteen bytes later, a copy only needs its first sixteen bytes and the two
// fields in front of them written.
class GrowingStrings {
 public:
  explicit GrowingStrings(int maxLength) : room_((maxLength + 31) & ~15) {
    for (std::vector<uint8_t>& lane : lanes_) lane.assign(static_cast<size_t>(room_) + 48, 0);
  }
  // Lays out the string of `length` characters starting at `chars`, which
  // must hold the string of the call sixteen characters shorter at its end
  // (each call one character longer than the one before).
  const char* Place(const uint8_t* chars, int32_t length) {
    uint8_t* base = Aligned(lanes_[length % 16]);
    uint8_t* p = base + room_ + 8 + length % 16 - length;
    std::memcpy(p, chars, static_cast<size_t>(length < 16 ? length : 16));
    const int32_t fields[2] = {1, length};
    std::memcpy(p - 8, fields, sizeof fields);
    return reinterpret_cast<const char*>(p);
  }

 private:
  static uint8_t* Aligned(std::vector<uint8_t>& lane) {
    return lane.data() + (16 - reinterpret_cast<uintptr_t>(lane.data()) % 16) % 16;
  }
  int32_t room_;
  std::vector<uint8_t> lanes_[16];
};

// The bytes a candidate is given to read, from the length field to the
// terminating zero, as they were before its calls: Check raises EInputWrite
// when they changed.
// The tests' strings are short: kept in place, nothing is allocated.
class UnchangedInput {
 public:
  explicit UnchangedInput(const char* p) : p_(p) {
    if (!p_) return;
    int32_t length;
    std::memcpy(&length, p_ - 4, sizeof length);
    size_ = static_cast<size_t>(length) + 5;
    if (size_ > sizeof bytes_) size_ = sizeof bytes_;
    std::memcpy(bytes_, p_ - 4, size_);
  }
  void Check() const {
    if (p_ && std::memcmp(bytes_, p_ - 4, size_) != 0) throw EInputWrite();
  }

 private:
  const char* p_;
  size_t size_ = 0;
  char bytes_[272];
};

// The character loop of the nested-loop tests: probes `s` with every
// character first..last against the reference. A mismatch is reported and
// ends only this loop; the caller goes on with its next string.
bool ProbeCharacters(CharPosFunction candidate, const CountedString& s, int first, int last, ValidationField& errorField) {
  const FirstPositions expected(s, first, last);
  const char* p = s.Data();
  const UnchangedInput input(p);
  for (int c = first; c <= last; ++c) {
    const int32_t result = CallCandidate(candidate, static_cast<uint32_t>(c), p);
    if (result != expected[c]) {
      input.Check();
      ReportMismatch(errorField, static_cast<uint8_t>(c), p, result, expected[c]);
      return false;
    }
  }
  input.Check();
  return true;
}

// --- constant strings -------------------------------------------------------

#define CONSTANT_STRING(name, text) constexpr ConstantCountedString<sizeof(text)> name(text)

CONSTANT_STRING(FixedY, "Y");
CONSTANT_STRING(FixedX, "X");
CONSTANT_STRING(FixedYX, "YX");
CONSTANT_STRING(FixedXY, "XY");
CONSTANT_STRING(FixedDigits, "12345678");
CONSTANT_STRING(FixedDigitsY, "1234567Y");
CONSTANT_STRING(FixedYYDigits, "YY123456");
CONSTANT_STRING(Fixed3Y, "YYY1234567");
CONSTANT_STRING(Fixed4Y, "YYYY1234567");
CONSTANT_STRING(Fixed5Y, "YYYYY1234567");
CONSTANT_STRING(Fixed6Y, "YYYYYY1234567");
CONSTANT_STRING(Fixed7Y, "YYYYYYY1234567");
CONSTANT_STRING(Fixed8Y, "YYYYYYYY1234567");
CONSTANT_STRING(Fixed16Y, "YYYYYYYYYYYYYYYY");
CONSTANT_STRING(Fixed1a16Y, "aYYYYYYYYYYYYYYYY");
CONSTANT_STRING(Fixed2a16Y, "aaYYYYYYYYYYYYYYYY");
CONSTANT_STRING(Fixed3a16Y, "aaaYYYYYYYYYYYYYYYY");
CONSTANT_STRING(Fixed4a16Y, "aaaaYYYYYYYYYYYYYYYY");
CONSTANT_STRING(Fixed5a16Y, "aaaaaYYYYYYYYYYYYYYYY");
CONSTANT_STRING(Fixed6a16Y, "aaaaaaYYYYYYYYYYYYYYYY");
CONSTANT_STRING(Fixed7a16Y, "aaaaaaaYYYYYYYYYYYYYYYY");
CONSTANT_STRING(Fixed8a16Y, "aaaaaaaaYYYYYYYYYYYYYYYY");

// 93 distinct bytes: letters (no capital Y), digits, punctuation and four
// bytes above 127, so that a candidate that widens the sought character with
// its sign but not the string's bytes (or the reverse) misses them.
CONSTANT_STRING(MixedText,
                "abcdefghijklmnopqrstuvwzxy"
                "ABCDEFGHIJKLMNOPQRSTUVWZX"
                "1234567890"
                "\x40\xA3\x24\x7B\x5B\x5D\x7D\x7C\x7E\x5C\x2B\xB4\xA8\x2C\x2E\x2D"
                "\x21\x22\x23\xA4\x25\x26\x2F\x28\x29\x3D\x3F\x60\x5E\x2A\x5F\x3A");

// 68 distinct bytes, none below 33, put in front of six bytes 0..5.
CONSTANT_STRING(Prefix68,
                "ABCDEFGHIJKLMNOPQRTSUVZXY"
                "\x21\x22\x23\xA4\x25\x26\x2F\x28\x29\x3D\x3F\x60\x5E\x2A\x5F\x3A\x3B"
                "1234567890"
                "\x2B\xB4\xA8\x2D\x2E\x2C\x3C\x40\xA3\x24\x5B\x5D\x7D\x7C\x7E\x5C");

#undef CONSTANT_STRING

struct FixedCase {
  const char* str;
  uint8_t chr;
  int32_t expected;
};

const FixedCase FixedCases[24] = {
    {nullptr, 'Y', 0},
    {FixedY.Data(), 'Y', 1},
    {FixedX.Data(), 'Y', 0},
    {FixedYX.Data(), 'Y', 1},
    {FixedXY.Data(), 'Y', 2},
    {FixedDigits.Data(), 'Y', 0},
    {FixedDigitsY.Data(), 'Y', 8},
    {FixedYYDigits.Data(), 'Y', 1},
    {Fixed3Y.Data(), 'Y', 1},
    {Fixed4Y.Data(), 'Y', 1},
    {Fixed5Y.Data(), 'Y', 1},
    {Fixed6Y.Data(), 'Y', 1},
    {Fixed7Y.Data(), 'Y', 1},
    {Fixed8Y.Data(), 'Y', 1},
    {Fixed16Y.Data(), 'Y', 1},
    {Fixed1a16Y.Data(), 'Y', 2},
    {Fixed2a16Y.Data(), 'Y', 3},
    {Fixed3a16Y.Data(), 'Y', 4},
    {Fixed4a16Y.Data(), 'Y', 5},
    {Fixed5a16Y.Data(), 'Y', 6},
    {Fixed6a16Y.Data(), 'Y', 7},
    {Fixed7a16Y.Data(), 'Y', 8},
    {Fixed8a16Y.Data(), 'Y', 9},
    // The sought zero byte matches only the terminator behind the last
    // character, which is not part of the string.
    {FixedDigits.Data(), 0, 0},
};

}  // namespace

std::string MismatchText(int32_t result, int32_t expected) {
  return std::to_string(static_cast<uint32_t>(result)) + " <> " + std::to_string(static_cast<uint32_t>(expected));
}

bool TestFixedCases(CharPosFunction candidate, ValidationField& errorField) {
  errorField.SetMark(FieldMark::Checked);
  for (const FixedCase& fixed : FixedCases) {
    const int32_t result = CallCandidate(candidate, fixed.chr, fixed.str);
    if (result != fixed.expected) {
      ReportMismatch(errorField, fixed.chr, fixed.str, result, fixed.expected);
      return false;
    }
  }
  return true;
}

bool TestGrowingRandomString(CharPosFunction candidate, ValidationField& errorField) {
  constexpr int Steps = 10000;
  constexpr uint8_t Sought = 's';
  // Filled from the back: after step k the string is the last k + 1 bytes,
  // every drawn byte in front of the ones before and the zero byte last.
  std::vector<uint8_t> bytes(Steps + 1, 0);
  GrowingStrings strings(Steps + 1);
  // Where the sought byte first stands; each drawn byte is put in front.
  int32_t expected = 0;
  for (int k = 1; k <= Steps; ++k) {
    const uint8_t drawn = ValidationRandomByte();
    bytes[Steps - k] = drawn;
    expected = drawn == Sought ? 1 : expected != 0 ? expected + 1 : 0;
    const char* p = strings.Place(&bytes[Steps - k], k + 1);
    const int32_t result = CallCandidate(candidate, Sought, p);
    int32_t length;
    std::memcpy(&length, p - 4, sizeof length);
    if (length != k + 1 || std::memcmp(p, &bytes[Steps - k], static_cast<size_t>(k + 1)) != 0) throw EInputWrite();
    if (result != expected) {
      ReportMismatch(errorField, Sought, p, result, expected);
      return false;
    }
  }
  return true;
}

bool TestMixedText(CharPosFunction candidate, ValidationField& errorField) {
  const char* p = MixedText.Data();
  for (int c = 0; c <= 255; ++c) {
    const int32_t expected = ReferenceCharPos(static_cast<uint8_t>(c), p);
    const int32_t result = CallCandidate(candidate, static_cast<uint32_t>(c), p);
    if (result != expected) {
      ReportMismatch(errorField, static_cast<uint8_t>(c), p, result, expected);
      return false;
    }
  }
  return true;
}

bool TestOneCharStrings(CharPosFunction candidate, ValidationField& errorField) {
  bool passed = true;
  ProbeString str(1);
  for (int s = 0; s <= 255; ++s) {
    str.Bytes()[0] = static_cast<uint8_t>(s);
    if (!ProbeCharacters(candidate, str.Str(), 0, 255, errorField)) passed = false;
  }
  return passed;
}

bool TestTwoCharStrings(CharPosFunction candidate, ValidationField& errorField) {
  bool passed = true;
  ProbeString str(2);
  uint8_t* x = str.Bytes();
  for (int i = 0; i <= 100; ++i)
    for (int j = 0; j <= 100; ++j) {
      x[0] = static_cast<uint8_t>(i);
      x[1] = static_cast<uint8_t>(j);
      if (!ProbeCharacters(candidate, str.Str(), 0, 100, errorField)) passed = false;
    }
  return passed;
}

bool TestThreeCharStrings(CharPosFunction candidate, ValidationField& errorField) {
  bool passed = true;
  ProbeString str(3);
  uint8_t* x = str.Bytes();
  for (int i = 0; i <= 10; ++i)
    for (int j = 140; j <= 150; ++j)
      for (int k = 230; k <= 255; ++k) {
        x[0] = static_cast<uint8_t>(i);
        x[1] = static_cast<uint8_t>(j);
        x[2] = static_cast<uint8_t>(k);
        if (!ProbeCharacters(candidate, str.Str(), 60, 80, errorField)) passed = false;
      }
  return passed;
}

bool TestFourCharStrings(CharPosFunction candidate, ValidationField& errorField) {
  bool passed = true;
  ProbeString str(4);
  uint8_t* x = str.Bytes();
  for (int i = 0; i <= 10; ++i)
    for (int j = 230; j <= 240; ++j)
      for (int k = 85; k <= 90; ++k)
        for (int l = 70; l <= 74; ++l) {
          x[0] = static_cast<uint8_t>(i);
          x[1] = static_cast<uint8_t>(j);
          x[2] = static_cast<uint8_t>(k);
          x[3] = static_cast<uint8_t>(l);
          if (!ProbeCharacters(candidate, str.Str(), 0, 255, errorField)) passed = false;
        }
  return passed;
}

bool TestFiveCharStrings(CharPosFunction candidate, ValidationField& errorField) {
  bool passed = true;
  ProbeString str(5);
  uint8_t* x = str.Bytes();
  for (int i = 0; i <= 5; ++i)
    for (int j = 15; j <= 20; ++j)
      for (int k = 205; k <= 210; ++k)
        for (int l = 30; l <= 40; ++l)
          for (int m = 40; m <= 50; ++m) {
            x[0] = static_cast<uint8_t>(i);
            x[1] = static_cast<uint8_t>(j);
            x[2] = static_cast<uint8_t>(k);
            x[3] = static_cast<uint8_t>(l);
            x[4] = static_cast<uint8_t>(m);
            if (!ProbeCharacters(candidate, str.Str(), 100, 255, errorField)) passed = false;
          }
  return passed;
}

bool TestRunsOfA(CharPosFunction candidate) {
  // All 256 strings exist at once: k letters "A", then one "T".
  std::vector<CountedString> runs;
  runs.reserve(256);
  for (int k = 0; k <= 255; ++k) runs.emplace_back(std::string(static_cast<size_t>(k), 'A') + 'T');
  // Nothing goes into the error field; the wrong result is only noted.
  const auto probe = [&](uint8_t c, const CountedString& s, int32_t expected) {
    const int32_t result = CallCandidate(candidate, c, s.Data());
    if (result != expected) NoteMismatch(c, s.Data(), result, expected);
    return result == expected;
  };
  for (int k = 0; k <= 255; ++k) {
    const UnchangedInput input(runs[k].Data());
    const bool right = probe('T', runs[k], k + 1) && probe('X', runs[k], 0);
    input.Check();
    if (!right) return false;
  }
  return true;
}

bool TestTripledStrings(CharPosFunction candidate, ValidationField& errorField) {
  bool passed = true;
  ProbeString str(15);
  uint8_t* x = str.Bytes();
  for (int i = 100; i <= 110; ++i)
    for (int j = 210; j <= 220; ++j)
      for (int k = 20; k <= 30; ++k)
        for (int l = 35; l <= 40; ++l)
          for (int m = 55; m <= 60; ++m) {
            const uint8_t u[] = {static_cast<uint8_t>(i), static_cast<uint8_t>(j), static_cast<uint8_t>(k),
                                 static_cast<uint8_t>(l), static_cast<uint8_t>(m)};
            // The same 15 characters for every sought character, so one
            // string serves the whole character loop.
            for (size_t copy = 0; copy < 3; ++copy) std::memcpy(x + copy * sizeof u, u, sizeof u);
            if (!ProbeCharacters(candidate, str.Str(), 20, 25, errorField)) passed = false;
          }
  return passed;
}

bool TestPrefixedStrings(CharPosFunction candidate, ValidationField& errorField) {
  constexpr size_t PrefixLength = 68;
  ProbeString str(PrefixLength + 6);
  uint8_t* t = str.Bytes();
  std::memcpy(t, Prefix68.Data(), PrefixLength);
  bool passed = true;
  for (int i = 0; i <= 5; ++i)
    for (int j = 0; j <= 5; ++j)
      for (int k = 0; k <= 5; ++k)
        for (int l = 0; l <= 5; ++l)
          for (int m = 0; m <= 5; ++m)
            for (int n = 0; n <= 5; ++n) {
              const int u[] = {i, j, k, l, m, n};
              for (size_t x = 0; x < 6; ++x) t[PrefixLength + x] = static_cast<uint8_t>(u[x]);
              if (!ProbeCharacters(candidate, str.Str(), 0, 5, errorField)) passed = false;
            }
  return passed;
}

bool TestEightCharStrings(CharPosFunction candidate, ValidationField& errorField) {
  bool passed = true;
  // Eight digits x1..x8, digit d running over d-1 .. d+1 (x1 over 0..2):
  // counted like an odometer with the last digit fastest.
  ProbeString str(8);
  uint8_t* x = str.Bytes();
  for (int combination = 0; combination < 6561; ++combination) {
    int rest = combination;
    for (int d = 7; d >= 0; --d) {
      x[d] = static_cast<uint8_t>(d + rest % 3);
      rest /= 3;
    }
    if (!ProbeCharacters(candidate, str.Str(), 0, 5, errorField)) passed = false;
  }
  return passed;
}

bool TestZeroLengthString(CharPosFunction candidate) {
  constexpr uint8_t Sought = 'z';
  // The old allocation is released by the assignment.
  ZeroLengthTestString = CountedString(std::string_view("z"));
  ZeroLengthTestString.SetLengthField(0);
  const int32_t result = CallCandidate(candidate, Sought, ZeroLengthTestString.Data());
  // The character stays behind the zero length field.
  if (ZeroLengthTestString.Length() != 0 || ZeroLengthTestString.Data()[0] != 'z') throw EInputWrite();
  if (result != 0) NoteMismatch(Sought, ZeroLengthTestString.Data(), result, 0);
  return result == 0;
}

void ReleaseZeroLengthTestString() { ZeroLengthTestString = CountedString(); }
