// CharPos_Nox_Hll_1 and CharPos_Nox_Hll_2: the character is compared with
// four bytes at once. A word X is xor-ed with the character repeated four
// times, which leaves a zero byte exactly where X holds the character, and
// the zero-byte test flags the first such byte.
#include "candidates/NoxGroups.h"

#include <cstdint>

#include "candidates/CandidateCopies.h"

// Top bits set for the zero bytes of X xor M. The lowest flag is always a
// true match; flags above it may be false (a borrow out of a zero byte), so
// only the lowest one is ever used.
CHARPOS_INLINE uint32_t MatchFlags(uint32_t x, uint32_t m) {
  const uint32_t y = x ^ m;
  return (y - 0x01010101u) & ~y & 0x80808080u;
}

// Index 0..3 of the lowest flagged byte of a non-zero MatchFlags result.
CHARPOS_INLINE int32_t FirstFlaggedByte(uint32_t t) {
  if (t & 0xFFFFu) return (t & 0x80u) ? 0 : 1;
  return (t & 0x800000u) ? 2 : 3;
}

// Whole words over the length rounded down to a multiple of 4, read at
// P + 4i whatever the alignment of P, then the last Len mod 4 characters one
// by one. Nothing past the last character is read.
CHARPOS_INLINE int32_t NoxHll1(uint8_t chr, const uint8_t* p) {
  if (!p) return 0;
  const int32_t len = CountedLength(p);
  const int32_t w = len & ~3;
  if (w > 0) {
    const uint32_t m = chr * 0x01010101u;
    int32_t i = 0;
    do {
      const uint32_t t = MatchFlags(LoadWord(p + i), m);
      if (t != 0) return i + FirstFlaggedByte(t) + 1;
      i += 4;
    } while (i < w);
  }
  switch (len & 3) {
    case 3:
      if (p[w] == chr) return w + 1;
      if (p[w + 1] == chr) return w + 2;
      if (p[w + 2] == chr) return w + 3;
      return 0;
    case 2:
      if (p[w] == chr) return w + 1;
      if (p[w + 1] == chr) return w + 2;
      return 0;
    case 1:
      if (p[w] == chr) return w + 1;
      return 0;
  }
  return 0;
}

// Up to 24 characters byte by byte, four per pass, then the last three
// again (harmless: a character already tested did not match). Longer strings
// word by word: the first word at P, aligned words from the first 4-aligned
// address after P, three per pass while a whole pass fits before Limit, then
// single aligned words while they end inside the string, and finally the
// word of the last four characters. Overlapping words only retest bytes that
// did not match. Addresses are kept as offsets from P; the aligned ones are
// derived from the address of P itself.
CHARPOS_INLINE int32_t NoxHll2(uint8_t chr, const uint8_t* p) {
  if (!p) return 0;
  const int32_t len = CountedLength(p);
  if (len <= 24) {
    if (len < 4) {
      if (len == 0) return 0;
      if (p[0] == chr) return 1;
      if (len == 1) return 0;
      if (p[1] == chr) return 2;
      if (len == 2) return 0;
      if (p[2] == chr) return 3;
      return 0;
    }
    int32_t i = 4;
    // Kept as a loop of four tests per pass: the bound of 24 would otherwise
    // let the compiler flatten it into one long run.
#pragma GCC unroll 1
    do {
      if (p[i - 4] == chr) return i - 3;
      if (p[i - 3] == chr) return i - 2;
      if (p[i - 2] == chr) return i - 1;
      if (p[i - 1] == chr) return i;
      i += 4;
    } while (!(len < i));
    if (p[len - 3] == chr) return len - 2;
    if (p[len - 2] == chr) return len - 1;
    if (p[len - 1] == chr) return len;
    return 0;
  }

  const uint32_t m = chr * 0x01010101u;
  uint32_t t = MatchFlags(LoadWord(p), m);
  if (t != 0) return FirstFlaggedByte(t) + 1;

  const uintptr_t base = reinterpret_cast<uintptr_t>(p);
  uint32_t a = static_cast<uint32_t>(((base + 4) & ~uintptr_t{3}) - base);                // A - P
  const uint32_t limit = static_cast<uint32_t>(((base + len - 13) & ~uintptr_t{3}) - base);  // Limit - P
  const uint32_t last = static_cast<uint32_t>(len - 4);                                      // Last - P

  while (a < limit) {
    // All three words are loaded before the first result is acted on.
    const uint32_t x0 = LoadWord(p + a);
    const uint32_t x1 = LoadWord(p + a + 4);
    const uint32_t x2 = LoadWord(p + a + 8);
    t = MatchFlags(x0, m);
    if (t != 0) return static_cast<int32_t>(a) + FirstFlaggedByte(t) + 1;
    t = MatchFlags(x1, m);
    if (t != 0) return static_cast<int32_t>(a) + 4 + FirstFlaggedByte(t) + 1;
    t = MatchFlags(x2, m);
    if (t != 0) return static_cast<int32_t>(a) + 8 + FirstFlaggedByte(t) + 1;
    a += 12;
  }
  do {
    t = MatchFlags(LoadWord(p + a), m);
    if (t != 0) return static_cast<int32_t>(a) + FirstFlaggedByte(t) + 1;
    a += 4;
  } while (!(a > last));

  t = MatchFlags(LoadWord(p + last), m);
  if (t != 0) return static_cast<int32_t>(last) + FirstFlaggedByte(t) + 1;
  return 0;
}

CHARPOS_DEFINE_COPIES(CharPos_Nox_Hll_1, NoxHll1, 12, 12, 12, 12)
CHARPOS_DEFINE_COPIES(CharPos_Nox_Hll_2, NoxHll2, 12, 12, 12, 12)
