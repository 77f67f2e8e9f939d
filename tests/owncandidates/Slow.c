/* Routines that take their time: right on every call, but two seconds a
 * call; or never returning at all. */
#include <stdint.h>
#include <time.h>

#include "candidates/ReferenceCharPos.h"

#define CC __attribute__((regparm(2)))
#define EXPORTED __attribute__((visibility("default")))

EXPORTED CC int32_t CharPos_Slow_TwoSecondsACall(uint32_t chr, const char* str) {
  struct timespec t = {2, 0};
  nanosleep(&t, 0);
  return ReferenceCharPos(chr, str);
}

EXPORTED CC int32_t CharPos_Slow_NeverReturns(uint32_t chr, const char* str) {
  (void)chr, (void)str;
  for (;;) __asm__ volatile("pause");
}

EXPORTED CC int32_t CharPos_Slow_Correct(uint32_t chr, const char* str) { return ReferenceCharPos(chr, str); }

/* A second on its first call, then quick: a validation of about a second. */
EXPORTED CC int32_t CharPos_Slow_FirstCallSleeps(uint32_t chr, const char* str) {
  static int calls;
  if (calls++ == 0) {
    struct timespec t = {1, 0};
    nanosleep(&t, 0);
  }
  return ReferenceCharPos(chr, str);
}
