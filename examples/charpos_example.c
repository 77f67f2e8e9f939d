/* A CharPos candidate in C: a starting point for your own.
 *
 * regparm(2) is the tool's register convention: the character arrives in AL
 * (the rest of EAX holds whatever the caller left there, so only the low byte
 * may be used), the counted string in EDX, the result goes back in EAX. The
 * compiler saves EBX, ESI, EDI and EBP for you.
 *
 * The string pointer P points at the first character; the length is the
 * 32-bit number at P - 4; the characters are followed by a zero byte and six
 * more readable bytes. The empty string is the null pointer. Return the
 * 1-based position of the first occurrence, or 0.
 *
 * This one looks at four characters per step: a word that holds the
 * character somewhere has a zero byte after the exclusive or. */
#include <stdint.h>
#include <string.h>

#define CHARPOS_EXPORT __attribute__((visibility("default"), regparm(2)))

CHARPOS_EXPORT int32_t CharPos_Example_C_1(uint32_t chr, const char* str) {
  if (!str) return 0;
  int32_t length;
  memcpy(&length, str - 4, sizeof length);
  const uint8_t c = (uint8_t)chr; /* bits 8-31 of EAX are not ours to use */
  const uint32_t pattern = c * 0x01010101u;
  int32_t i = 0;
  for (; i + 4 <= length; i += 4) {
    uint32_t word;
    memcpy(&word, str + i, sizeof word); /* x86 reads unaligned words fine */
    const uint32_t x = word ^ pattern;
    if ((x - 0x01010101u) & ~x & 0x80808080u) break; /* a match in these four */
  }
  for (; i < length; ++i)
    if ((uint8_t)str[i] == c) return i + 1;
  return 0;
}
