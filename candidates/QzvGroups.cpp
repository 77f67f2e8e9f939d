// CharPos_QZV_Hll_1: the plain index loop, the reference point for all others.
#include "candidates/QzvGroups.h"

#include "candidates/CandidateCopies.h"

// Reads the length field and characters 1..I only, never the terminating zero.
// The test C = Chr comes before the bound test, so a match at position Len is found.
CHARPOS_INLINE int32_t QzvHll1(uint8_t chr, const uint8_t* p) {
  const int32_t len = p ? CountedLength(p) : 0;
  if (len <= 0) return 0;
  int32_t i = 0;
  uint8_t c;
  do {
    ++i;
    c = p[i - 1];
  } while (c != chr && i < len);
  return c == chr ? i : 0;
}

CHARPOS_DEFINE_COPIES(CharPos_QZV_Hll_1, QzvHll1, 12, 4, 12, 4)
