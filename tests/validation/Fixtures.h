#pragma once
// Candidates for the validation tests: C++ ones with one wrong rule each, a
// counting one, a recording one; the assembly ones that break the calling
// contract are the shared set of tests/support/BrokenCandidates.h.
#include <cstdint>
#include <string>
#include <vector>

#include "candidates/CharPosFunction.h"
#include "tests/support/BrokenCandidates.h"

// Right answers: the reference scan, as a candidate.
CHARPOS_CC int32_t CorrectFixture(uint32_t chr, const char* str);
// Finds the terminating zero byte behind the last character.
CHARPOS_CC int32_t ReturnsTerminatorPosition(uint32_t chr, const char* str);
// Takes a zero byte inside the string for its end.
CHARPOS_CC int32_t StopsAtZeroByte(uint32_t chr, const char* str);
// Widens the sought character with its sign, the string's bytes without.
CHARPOS_CC int32_t SignExtendsCharacterOnly(uint32_t chr, const char* str);
// Looks at the first character of any non-null string, whatever its length.
CHARPOS_CC int32_t NonNullIsNonEmpty(uint32_t chr, const char* str);
// Sees only the first 200 characters.
CHARPOS_CC int32_t BlindAfter200(uint32_t chr, const char* str);

// Right answers, counting every call.
extern long ProbeCount;
CHARPOS_CC int32_t CountingFixture(uint32_t chr, const char* str);

// Right answers, recording every call's character and string bytes.
struct RecordedProbe {
  uint8_t chr;
  bool null;
  std::string bytes;
};
extern std::vector<RecordedProbe> RecordedProbes;
CHARPOS_CC int32_t RecordingFixture(uint32_t chr, const char* str);

// The bytes of a counted string (empty for null).
std::string Bytes(const char* str);
