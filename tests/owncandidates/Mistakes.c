/* The mistakes a user's first routine in C usually makes, one each, built
 * with the plain compiler line of the examples. Each is right in every other
 * way, so that what the tool says can only come from the one mistake. */
#include <stdint.h>

#include "candidates/ReferenceCharPos.h"

#define EXPORTED __attribute__((visibility("default")))
#define REGPARM __attribute__((regparm(2)))

/* No regparm(2): the compiler's own convention takes both arguments from
 * the stack. */
EXPORTED int32_t CharPos_Mistake_Cdecl(uint32_t chr, const char* str) { return ReferenceCharPos((uint8_t)chr, str); }

/* fastcall: the character in ECX, the string in EDX. */
EXPORTED __attribute__((fastcall)) int32_t CharPos_Mistake_Fastcall(uint32_t chr, const char* str) {
  return ReferenceCharPos((uint8_t)chr, str);
}

/* Compares each byte with all of EAX, not only AL. */
EXPORTED REGPARM int32_t CharPos_Mistake_FullEax(uint32_t chr, const char* str) {
  if (!str) return 0;
  for (int32_t i = 0; i < CountedLength(str); ++i)
    if ((uint8_t)str[i] == chr) return i + 1;
  return 0;
}

/* Stops at the first zero byte, as a C string ends. */
EXPORTED REGPARM int32_t CharPos_Mistake_StopsAtZero(uint32_t chr, const char* str) {
  if (!str) return 0;
  for (int32_t i = 0; i < CountedLength(str) && str[i]; ++i)
    if ((uint8_t)str[i] == (uint8_t)chr) return i + 1;
  return 0;
}

/* Reads the length of the empty string too: a null pointer. */
EXPORTED REGPARM int32_t CharPos_Mistake_NoNullTest(uint32_t chr, const char* str) {
  const int32_t length = *(const volatile int32_t*)(str - 4);
  for (int32_t i = 0; i < length; ++i)
    if ((uint8_t)str[i] == (uint8_t)chr) return i + 1;
  return 0;
}
