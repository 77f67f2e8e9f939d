// CharPos_KY_Hll_1 and CharPos_Tz_HLL_2: four byte tests per pass. The last
// pass may run past the string; its matches are checked against the length.
#include "candidates/KyYxtuTzGroups.h"

#include "candidates/CandidateCopies.h"

// Index-based. A pass that starts at or after Len is not taken, but the four
// characters from the index it stopped at are tested once more, so the final
// retest reads up to character Len + 6 (five bytes past the terminating
// zero). A match found there, or on the terminator itself, lies beyond Len
// and is discarded. When the loop stops on a match, the retest finds the same
// character again.
CHARPOS_INLINE int32_t KyHll1(uint8_t chr, const uint8_t* p) {
  const int32_t len = p ? CountedLength(p) : 0;
  if (len <= 0) return 0;
  int32_t i = -3;
  for (;;) {
    i += 4;
    if (len <= i) break;
    if (p[i - 1] == chr) break;
    if (p[i] == chr) break;
    if (p[i + 1] == chr) break;
    if (p[i + 2] == chr) break;
  }
  int32_t r = 0;
  if (p[i - 1] == chr)
    r = i;
  else if (p[i] == chr)
    r = i + 1;
  else if (p[i + 1] == chr)
    r = i + 2;
  else if (p[i + 2] == chr)
    r = i + 3;
  if (r > len) r = 0;
  return r;
}

// Pointer-based, written with the offset q = Q - P so that no address past
// the string is formed. A pass starts only while Q < End, so it tests at most
// the three bytes after the last character (End + 2); a match at Q + 1 ..
// Q + 3 beyond Len returns 0, a match at Q is always inside.
CHARPOS_INLINE int32_t TzHll2(uint8_t chr, const uint8_t* p) {
  const uint32_t len = p ? static_cast<uint32_t>(CountedLength(p)) : 0;
  uint32_t q = 0;
  if (len <= q) return 0;  // End <= Q
  do {
    const uint8_t* s = p + q;
    if (s[0] == chr) return static_cast<int32_t>(q + 1);
    if (s[1] == chr) return len < q + 2 ? 0 : static_cast<int32_t>(q + 2);
    if (s[2] == chr) return len < q + 3 ? 0 : static_cast<int32_t>(q + 3);
    if (s[3] == chr) return len < q + 4 ? 0 : static_cast<int32_t>(q + 4);
    q += 4;
  } while (len > q);  // End > Q
  return 0;
}

CHARPOS_DEFINE_COPIES(CharPos_KY_Hll_1, KyHll1, 8, 8, 8, 8)
CHARPOS_DEFINE_COPIES(CharPos_Tz_HLL_2, TzHll2, 4, 8, 0, 4)
