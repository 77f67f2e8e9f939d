/* Routines whose exported names hold bytes no row name may hold; the build
 * (injected_names.sh) gives them those names after compiling. */
#include <stdint.h>

#include "candidates/ReferenceCharPos.h"

#define CC __attribute__((regparm(2)))
#define EXPORTED __attribute__((visibility("default")))

EXPORTED CC int32_t CharPos_Injected_LineBreak(uint32_t chr, const char* str) { return ReferenceCharPos(chr, str); }
EXPORTED CC int32_t CharPos_Injected_Escape(uint32_t chr, const char* str) { return ReferenceCharPos(chr, str); }
EXPORTED CC int32_t CharPos_Injected_Correct(uint32_t chr, const char* str) { return ReferenceCharPos(chr, str); }
