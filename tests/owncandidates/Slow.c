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

/* A tenth of a microsecond a call, spent running: a validation of about a second
 * whose calls keep coming. */
EXPORTED CC int32_t CharPos_Slow_SpinsACall(uint32_t chr, const char* str) {
  struct timespec start, now;
  clock_gettime(CLOCK_MONOTONIC, &start);
  do clock_gettime(CLOCK_MONOTONIC, &now);
  while ((now.tv_sec - start.tv_sec) * 1000000000L + (now.tv_nsec - start.tv_nsec) < 100);
  return ReferenceCharPos(chr, str);
}
