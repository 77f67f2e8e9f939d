// The VXN candidates: unrolled blocks of 16 byte tests and jump-table entries
// into fall-through runs of byte tests. Hll_3, Hll_5 and Hll_6 run blocks
// first and finish with a tail; Hll_7 and Hll_9 test the first Len mod 16
// characters first and then whole blocks that end exactly at the last
// character.
#include "candidates/VxnGroups.h"

#include "candidates/ByteTests.h"
#include "candidates/CandidateCopies.h"

// Block comparisons against Limit = End - 16 are written as counts of the
// characters left (End - Q), so no address before a short string is formed.

// Blocks only while more than 16 characters are left at the start: a string
// of exactly 16 goes wholly through the tail, whose entry for 16 tests the
// byte at Q (= End - 16) before falling into the entry for 15.
#define CHARPOS_VXN_BLOCKS_THEN_TAIL16                         \
  const uint8_t* const end = p + len;                          \
  const uint8_t* q = p;                                        \
  if (static_cast<uint32_t>(end - q) > 16) { /* Limit > Q */   \
    do {                                                       \
      const int32_t qpos = static_cast<int32_t>(q - p);        \
      CHARPOS_BLOCK16(q, qpos);                                \
      q += 16;                                                 \
    } while (static_cast<uint32_t>(end - q) >= 16); /* Q <= Limit */ \
  }                                                            \
  switch (static_cast<uint32_t>(end - q)) {                    \
    default: /* 16 left, only when Len = 16 */                 \
      if (q[0] == chr) return static_cast<int32_t>(q - p) + 1; \
      [[fallthrough]];                                         \
      CHARPOS_TAIL_CASES_15_TO_1;                              \
    case 0:                                                    \
      return 0;                                                \
  }

CHARPOS_INLINE int32_t VxnHll3(uint8_t chr, const uint8_t* p) {
  if (!p) return 0;
  const int32_t len = CountedLength(p);
  CHARPOS_VXN_BLOCKS_THEN_TAIL16
}

CHARPOS_INLINE int32_t VxnHll5(uint8_t chr, const uint8_t* p) {
  if (!p) return 0;
  const int32_t len = CountedLength(p);
  if (len <= 0) return 0;
  CHARPOS_VXN_BLOCKS_THEN_TAIL16
}

#undef CHARPOS_VXN_BLOCKS_THEN_TAIL16

// Blocks while at least 16 characters are left, so the tail never has more
// than 15 to test.
CHARPOS_INLINE int32_t VxnHll6(uint8_t chr, const uint8_t* p) {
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
  switch (static_cast<uint32_t>(end - q)) {
    CHARPOS_TAIL_CASES_15_TO_1;
    case 0:
    default:  // more than 15 left cannot happen for a valid string
      return 0;
  }
}

// The run of 16 tests of bytes Q - 16 .. Q - 1 is both the head, entered
// through the switch at the test of byte Q - r, and the body of the block
// loop. Q walks as an address and the loop runs while End >= Q as unsigned
// addresses; a match returns Q - k - P + 1. Q and End are kept as integers,
// so that Q may step past End without forming an out-of-range pointer and
// the compiler cannot turn the address comparison into an index comparison
// (which is what Hll_9 does).
CHARPOS_INLINE int32_t VxnHll7(uint8_t chr, const uint8_t* p) {
  if (!p) return 0;
  const int32_t len = CountedLength(p);
  const uintptr_t start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t end = start + static_cast<uint32_t>(len);
  const int32_t r = len & 15;
  uintptr_t q = start + static_cast<uint32_t>(r);
  if (r == 0) {
    if (len == 0) return 0;
    q += 16;
  }
#define CHARPOS_BYTE_BEFORE_Q(k) (*reinterpret_cast<const uint8_t*>(q - (k)))
#define CHARPOS_POSITION_BEFORE_Q(k) (static_cast<int32_t>(q - (k) - start) + 1)
#define CHARPOS_HEAD_TEST(k)                                                     \
  case k:                                                                       \
    if (CHARPOS_BYTE_BEFORE_Q(k) == chr) return CHARPOS_POSITION_BEFORE_Q(k);   \
    [[fallthrough]]
  switch (r) {
    case 0:
      for (;;) {
        if (CHARPOS_BYTE_BEFORE_Q(16) == chr) return CHARPOS_POSITION_BEFORE_Q(16);
        [[fallthrough]];
        CHARPOS_HEAD_TEST(15); CHARPOS_HEAD_TEST(14); CHARPOS_HEAD_TEST(13); CHARPOS_HEAD_TEST(12);
        CHARPOS_HEAD_TEST(11); CHARPOS_HEAD_TEST(10); CHARPOS_HEAD_TEST(9); CHARPOS_HEAD_TEST(8);
        CHARPOS_HEAD_TEST(7); CHARPOS_HEAD_TEST(6); CHARPOS_HEAD_TEST(5); CHARPOS_HEAD_TEST(4);
        CHARPOS_HEAD_TEST(3); CHARPOS_HEAD_TEST(2);
        case 1:
          if (CHARPOS_BYTE_BEFORE_Q(1) == chr) return CHARPOS_POSITION_BEFORE_Q(1);
          q += 16;
          if (!(end >= q)) return 0;
      }
  }
#undef CHARPOS_HEAD_TEST
#undef CHARPOS_POSITION_BEFORE_Q
#undef CHARPOS_BYTE_BEFORE_Q
  return 0;
}

// The same with the character index I in place of Q - P: character I - k is
// the byte p[I - k - 1]. The loop runs while Len >= I, signed.
CHARPOS_INLINE int32_t VxnHll9(uint8_t chr, const uint8_t* p) {
  if (!p) return 0;
  const int32_t len = CountedLength(p);
  const int32_t r = len & 15;
  int32_t i = r;
  if (i == 0) {
    if (len == 0) return 0;
    i = 16;
  }
#define CHARPOS_HEAD_TEST(k)                          \
  case k:                                            \
    if (p[i - (k)] == chr) return i - (k) + 1;       \
    [[fallthrough]]
  switch (r) {
    case 0:
      for (;;) {
        if (p[i - 16] == chr) return i - 15;
        [[fallthrough]];
        CHARPOS_HEAD_TEST(15); CHARPOS_HEAD_TEST(14); CHARPOS_HEAD_TEST(13); CHARPOS_HEAD_TEST(12);
        CHARPOS_HEAD_TEST(11); CHARPOS_HEAD_TEST(10); CHARPOS_HEAD_TEST(9); CHARPOS_HEAD_TEST(8);
        CHARPOS_HEAD_TEST(7); CHARPOS_HEAD_TEST(6); CHARPOS_HEAD_TEST(5); CHARPOS_HEAD_TEST(4);
        CHARPOS_HEAD_TEST(3); CHARPOS_HEAD_TEST(2);
        case 1:
          if (p[i - 1] == chr) return i;
          i += 16;
          if (!(len >= i)) return 0;
      }
  }
#undef CHARPOS_HEAD_TEST
  return 0;
}

CHARPOS_DEFINE_COPIES(CharPos_VXN_Hll_3, VxnHll3, 12, 8, 12, 0)
CHARPOS_DEFINE_COPIES(CharPos_VXN_Hll_5, VxnHll5, 12, 8, 4, 0)
CHARPOS_DEFINE_COPIES(CharPos_VXN_Hll_6, VxnHll6, 12, 8, 4, 0)
CHARPOS_DEFINE_COPIES(CharPos_VXN_Hll_7, VxnHll7, 12, 0, 4, 8)
CHARPOS_DEFINE_COPIES(CharPos_VXN_Hll_9, VxnHll9, 12, 8, 4, 0)
