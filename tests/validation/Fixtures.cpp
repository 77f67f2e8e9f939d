/*
 * Implements the C++ candidates that the validation tests run: a correct one, several that each
 * depart from it in one rule, and two that observe their calls. The departing ones scan a counted
 * string themselves and return a position from 1, or 0 for null or not found. The observing ones
 * note the call in a global, then hand it to the correct one.
 */
#include "tests/validation/Fixtures.h"

#include <cstring>

#include "candidates/ReferenceCharPos.h"

namespace {
const uint8_t* BytesOf(const char* str) { return reinterpret_cast<const uint8_t*>(str); }
}  // namespace

CHARPOS_CC int32_t CorrectFixture(uint32_t chr, const char* str) {
  return ReferenceCharPos(static_cast<uint8_t>(chr), str);
}

CHARPOS_CC int32_t ReturnsTerminatorPosition(uint32_t chr, const char* str) {
  if (!str) return 0;
  const int32_t length = CountedLength(str);
  // The bound includes the terminator: seeking 0 in "abc" gives 4.
  for (int32_t i = 0; i <= length; ++i)
    if (BytesOf(str)[i] == static_cast<uint8_t>(chr)) return i + 1;
  return 0;
}

CHARPOS_CC int32_t StopsAtZeroByte(uint32_t chr, const char* str) {
  if (!str) return 0;
  const int32_t length = CountedLength(str);
  for (int32_t i = 0; i < length; ++i) {
    if (BytesOf(str)[i] == 0) return 0;
    if (BytesOf(str)[i] == static_cast<uint8_t>(chr)) return i + 1;
  }
  return 0;
}

CHARPOS_CC int32_t SignExtendsCharacterOnly(uint32_t chr, const char* str) {
  if (!str) return 0;
  // 0xE4 becomes -28 while the string's byte stays 228, so characters from 0x80 up are never
  // found.
  const int32_t wanted = static_cast<int8_t>(chr);
  const int32_t length = CountedLength(str);
  for (int32_t i = 0; i < length; ++i)
    if (static_cast<int32_t>(BytesOf(str)[i]) == wanted) return i + 1;
  return 0;
}

CHARPOS_CC int32_t NonNullIsNonEmpty(uint32_t chr, const char* str) {
  if (!str) return 0;
  const int32_t length = CountedLength(str);
  int32_t i = 0;
  // The first byte is compared before the length is, so an empty string's terminator can match and
  // give 1.
  do {
    if (BytesOf(str)[i] == static_cast<uint8_t>(chr)) return i + 1;
  } while (++i < length);
  return 0;
}

CHARPOS_CC int32_t BlindAfter200(uint32_t chr, const char* str) {
  if (!str) return 0;
  const int32_t length = CountedLength(str) < 200 ? CountedLength(str) : 200;
  for (int32_t i = 0; i < length; ++i)
    if (BytesOf(str)[i] == static_cast<uint8_t>(chr)) return i + 1;
  return 0;
}

// Nothing here sets it back to zero.
long ProbeCount = 0;

CHARPOS_CC int32_t CountingFixture(uint32_t chr, const char* str) {
  ++ProbeCount;
  return CorrectFixture(chr, str);
}

std::vector<RecordedProbe> RecordedProbes;

// Goes by the stored length, so zero bytes inside the string are kept.
std::string Bytes(const char* str) { return str ? std::string(str, static_cast<size_t>(CountedLength(str))) : std::string(); }

CHARPOS_CC int32_t RecordingFixture(uint32_t chr, const char* str) {
  RecordedProbes.push_back({static_cast<uint8_t>(chr), str == nullptr, Bytes(str)});
  return CorrectFixture(chr, str);
}
