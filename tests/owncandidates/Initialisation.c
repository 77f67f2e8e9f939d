/* A file whose initialisation misbehaves; which way is chosen when it is
 * built: -DCRASHES, -DLOOPS or -DEXITS. Its one routine is right. */
#include <stdint.h>
#include <stdlib.h>

#include "candidates/ReferenceCharPos.h"

#define CC __attribute__((regparm(2)))
#define EXPORTED __attribute__((visibility("default")))

__attribute__((constructor)) static void Initialise(void) {
#if defined(CRASHES)
  *(volatile int*)16 = 1;
#elif defined(LOOPS)
  for (;;) __asm__ volatile("pause");
#elif defined(EXITS)
  exit(0);
#endif
}

EXPORTED CC int32_t CharPos_Initialisation_Row(uint32_t chr, const char* str) { return ReferenceCharPos(chr, str); }
