/* Candidates whose fault lies in what they assume about their inputs. */
#include <emmintrin.h>
#include <stdint.h>
#include <string.h>

#include "candidates/ReferenceCharPos.h"

#define CANDIDATE __attribute__((visibility("default"), regparm(2))) int32_t

/* Compares the whole of EAX with the characters: right only while bits 8-31
 * happen to be zero. */
CANDIDATE CharPos_Broken_ComparesEax(uint32_t chr, const char* str) {
  if (!str) return 0;
  const int32_t length = CountedLength(str);
  for (int32_t i = 0; i < length; ++i)
    if ((uint8_t)str[i] == chr) return i + 1;
  return 0;
}

/* Scans the first eight characters singly, then in aligned 16-byte blocks
 * from P + 8: aligned only when P mod 16 = 8. */
CANDIDATE CharPos_Broken_AssumesAlignment8(uint32_t chr, const char* str) {
  if (!str) return 0;
  const int32_t length = CountedLength(str);
  const uint8_t c = (uint8_t)chr;
  int32_t i = 0;
  for (; i < length && i < 8; ++i)
    if ((uint8_t)str[i] == c) return i + 1;
  const __m128i needle = _mm_set1_epi8((char)c);
  for (; i < length; i += 16) {
    const __m128i block = _mm_load_si128((const __m128i*)(str + i));
    const unsigned mask = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(block, needle));
    if (mask) {
      const int32_t p = i + __builtin_ctz(mask);
      return p < length ? p + 1 : 0;
    }
  }
  return 0;
}
