// Candidates written in C++ and declared without extern "C": the file exports
// them only under their mangled names.
#include <stdint.h>
#include <string.h>

#define CHARPOS_EXPORT __attribute__((visibility("default"), regparm(2)))

CHARPOS_EXPORT int32_t CharPos_Mine_1(uint32_t chr, const char* str) {
  if (!str) return 0;
  int32_t length;
  memcpy(&length, str - 4, sizeof length);
  for (int32_t i = 0; i < length; ++i)
    if (static_cast<uint8_t>(str[i]) == static_cast<uint8_t>(chr)) return i + 1;
  return 0;
}

namespace mine {
CHARPOS_EXPORT int32_t CharPos_Mine_2(uint32_t chr, const char* str) { return CharPos_Mine_1(chr, str); }
}  // namespace mine
