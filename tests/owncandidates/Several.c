/* What the loader must and must not take from a file's exports. */
#include <stdint.h>

#include "candidates/ReferenceCharPos.h"

#define CC __attribute__((regparm(2)))
#define EXPORTED __attribute__((visibility("default")))

/* Taken, in name order: Alpha, Beta (weak), Zeta. */
EXPORTED CC int32_t CharPos_Zeta(uint32_t chr, const char* str) { return ReferenceCharPos(chr, str); }
EXPORTED CC int32_t CharPos_Alpha(uint32_t chr, const char* str) { return ReferenceCharPos(chr, str); }
EXPORTED CC __attribute__((weak)) int32_t CharPos_Beta(uint32_t chr, const char* str) { return ReferenceCharPos(chr, str); }

/* Not taken: file-local, hidden, data, or another name. */
static CC int32_t CharPos_Local(uint32_t chr, const char* str) { return ReferenceCharPos(chr, str); }
__attribute__((visibility("hidden"))) CC int32_t CharPos_Hidden(uint32_t chr, const char* str) {
  return CharPos_Local(chr, str);
}
EXPORTED int32_t CharPos_Data = 7;
EXPORTED CC int32_t Other_CharPos(uint32_t chr, const char* str) { return CharPos_Hidden(chr, str); }
