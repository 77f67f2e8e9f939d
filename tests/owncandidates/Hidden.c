/* A candidate built with -fvisibility=hidden and no attribute to export it:
 * the file has the routine, its dynamic symbol table does not. */
#include <stdint.h>

#include "candidates/ReferenceCharPos.h"

__attribute__((regparm(2))) int32_t CharPos_Hidden_1(uint32_t chr, const char* str) {
  return ReferenceCharPos((uint8_t)chr, str);
}
