// Candidates written in C++ and declared without extern "C": the file exports
// them only under their mangled names.
#include <stdint.h>
#include <string.h>

#include "candidates/ReferenceCharPos.h"

#define CHARPOS_EXPORT __attribute__((visibility("default"), regparm(2)))

CHARPOS_EXPORT int32_t CharPos_Mine_1(uint32_t chr, const char* str) { return ReferenceCharPos(chr, str); }

namespace mine {
CHARPOS_EXPORT int32_t CharPos_Mine_2(uint32_t chr, const char* str) { return CharPos_Mine_1(chr, str); }
}  // namespace mine
