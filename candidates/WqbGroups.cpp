// CharPos_WQB_Hll_1 and CharPos_WQB_Hll_2: fully unrolled blocks of 16 or 32
// byte tests while a whole block is left, then the remaining characters
// through a jump into one fall-through run of byte tests.
#include "candidates/WqbGroups.h"

#include "candidates/ByteTests.h"
#include "candidates/CandidateCopies.h"

// The block loop runs while Q <= Limit = End - B. That is written as "at
// least B characters left" so that no address before the string is formed
// for short strings. Neither group tests Len <= 0: a zero length reaches the
// tail with nothing left and returns 0.

CHARPOS_INLINE int32_t WqbHll1(uint8_t chr, const uint8_t* p) {
  if (!p) return 0;
  const int32_t len = CountedLength(p);
  const uint8_t* const end = p + len;
  const uint8_t* q = p;
  if (static_cast<uint32_t>(end - q) >= 16) {  // Limit >= Q
    do {
      const int32_t qpos = static_cast<int32_t>(q - p);
      CHARPOS_BLOCK16(q, qpos);
      q += 16;
    } while (static_cast<uint32_t>(end - q) >= 16);  // Q <= Limit
  }
  switch (static_cast<uint32_t>(end - q)) {  // 0 .. 15 characters left
    CHARPOS_TAIL_DEFAULT(15);
    CHARPOS_TAIL_CASES_14_TO_1;
    case 0:
      return 0;
  }
}

CHARPOS_INLINE int32_t WqbHll2(uint8_t chr, const uint8_t* p) {
  if (!p) return 0;
  const int32_t len = CountedLength(p);
  const uint8_t* const end = p + len;
  const uint8_t* q = p;
  if (static_cast<uint32_t>(end - q) >= 32) {  // Limit >= Q
    do {
      const int32_t qpos = static_cast<int32_t>(q - p);
      CHARPOS_BLOCK16(q, qpos);
      CHARPOS_BLOCK16(q + 16, qpos + 16);
      q += 32;
    } while (static_cast<uint32_t>(end - q) >= 32);  // Q <= Limit
  }
  switch (static_cast<uint32_t>(end - q)) {  // 0 .. 31 characters left
    CHARPOS_TAIL_DEFAULT(31);
    CHARPOS_TAIL_CASES_30_TO_1;
    case 0:
      return 0;
  }
}

CHARPOS_DEFINE_COPIES(CharPos_WQB_Hll_1, WqbHll1, 8, 0, 8, 0)
CHARPOS_DEFINE_COPIES(CharPos_WQB_Hll_2, WqbHll2, 4, 12, 4, 12)
