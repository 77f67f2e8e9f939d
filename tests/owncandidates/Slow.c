/* Routines that take their time: right on every call, but two seconds a
 * call; or never returning at all. */
#include <stdint.h>
#include <time.h>

#define CC __attribute__((regparm(2)))
#define EXPORTED __attribute__((visibility("default")))

static int32_t Scan(uint32_t chr, const char* str) {
  if (!str) return 0;
  const int32_t length = ((const int32_t*)str)[-1];
  for (int32_t i = 0; i < length; ++i)
    if ((uint8_t)str[i] == (uint8_t)chr) return i + 1;
  return 0;
}

EXPORTED CC int32_t CharPos_Slow_TwoSecondsACall(uint32_t chr, const char* str) {
  struct timespec t = {2, 0};
  nanosleep(&t, 0);
  return Scan(chr, str);
}

EXPORTED CC int32_t CharPos_Slow_NeverReturns(uint32_t chr, const char* str) {
  (void)chr, (void)str;
  for (;;) __asm__ volatile("pause");
}

EXPORTED CC int32_t CharPos_Slow_Correct(uint32_t chr, const char* str) { return Scan(chr, str); }
