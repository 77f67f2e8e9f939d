/* A routine that does nothing and returns 0: wrong on purpose, it is no
 * candidate but the timing harness's floor, timed in a runner process (the
 * tool's own floor is benchmark-bench's empty candidate). */
#include <stdint.h>

__attribute__((visibility("default"), regparm(2))) int32_t CharPos_Empty(uint32_t chr, const char* str) {
  (void)chr, (void)str;
  return 0;
}
