/* Candidates that keep every register and the MMX state as the calling
 * contract asks, and return wrong results: what the validation before the
 * timing commands has to catch. */
#include <stdint.h>
#include <string.h>

#include "candidates/ReferenceCharPos.h"

#define CANDIDATE __attribute__((visibility("default"), regparm(2))) int32_t

/* The last occurrence instead of the first. */
CANDIDATE CharPos_Wrong_LastOccurrence(uint32_t chr, const char* str) {
  if (!str) return 0;
  for (int32_t i = CountedLength(str); i > 0; --i)
    if ((uint8_t)str[i - 1] == (uint8_t)chr) return i;
  return 0;
}

/* Counts from 0: the first character gives 0, the same as absent. */
CANDIDATE CharPos_Wrong_OffByOne(uint32_t chr, const char* str) {
  if (!str) return 0;
  const int32_t length = CountedLength(str);
  for (int32_t i = 0; i < length; ++i)
    if ((uint8_t)str[i] == (uint8_t)chr) return i;
  return 0;
}

/* Widens the sought character with its sign, the string's bytes without:
 * no character above 127 is ever found. */
CANDIDATE CharPos_Wrong_SignedChar(uint32_t chr, const char* str) {
  if (!str) return 0;
  const int32_t length = CountedLength(str);
  const int sought = (int8_t)chr;
  for (int32_t i = 0; i < length; ++i)
    if ((uint8_t)str[i] == sought) return i + 1;
  return 0;
}

/* The position in the low half of EAX, junk from its pointer in the high
 * half. */
CANDIDATE CharPos_Wrong_JunkInEax(uint32_t chr, const char* str) {
  if (!str) return 0;
  const int32_t length = CountedLength(str);
  for (int32_t i = 0; i < length; ++i)
    if ((uint8_t)str[i] == (uint8_t)chr)
      return (int32_t)(((uint32_t)(uintptr_t)str & 0xFFFF0000u) | 0x10000u | (uint32_t)(i + 1));
  return 0;
}

/* Wrong only where the fourteen tests never look: an 'X' past the 64th
 * character is not found. The benchmark strings have one there. */
CANDIDATE CharPos_Wrong_FarX(uint32_t chr, const char* str) {
  if (!str) return 0;
  const int32_t length = CountedLength(str);
  for (int32_t i = 0; i < length; ++i)
    if ((uint8_t)str[i] == (uint8_t)chr) return (uint8_t)chr == 'X' && i >= 64 ? 0 : i + 1;
  return 0;
}

/* Looks at the first character before it looks at the length: a string
 * whose length field says 0 gives 1 when its memory holds the character. */
CANDIDATE CharPos_Wrong_ReadsZeroLength(uint32_t chr, const char* str) {
  if (!str) return 0;
  const int32_t length = CountedLength(str);
  if ((uint8_t)str[0] == (uint8_t)chr) return 1;
  for (int32_t i = 1; i < length; ++i)
    if ((uint8_t)str[i] == (uint8_t)chr) return i + 1;
  return 0;
}
