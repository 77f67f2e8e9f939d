#pragma once
// The known answer every check of a candidate compares with: the validation
// tests, the strict check, the check of a routine's results on given strings,
// the tests and tools, and the test routines that must be right apart from
// the one thing they break. Plain C as well as C++, so that the shared objects
// the loader tests load (built as a user builds them) use this same scan.
#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
#define CHARPOS_REFERENCE_INLINE inline
#else
#define CHARPOS_REFERENCE_INLINE static inline
#endif

// The length field of the counted string whose characters start at `s` (not
// null): the four bytes before them, read whatever their alignment.
CHARPOS_REFERENCE_INLINE int32_t CountedLength(const char* s) {
  int32_t length;
  memcpy(&length, s - 4, sizeof length);
  return length;
}

// The first position of `c` among the Length(s) characters of `s`, 0 when
// absent or for the empty string; the length field alone says where the
// characters end. A plain byte scan on purpose, so that it shares nothing with
// any candidate.
CHARPOS_REFERENCE_INLINE int32_t ReferenceCharPos(uint8_t c, const char* s) {
  if (!s) return 0;
  const int32_t length = CountedLength(s);
  const unsigned char* bytes = (const unsigned char*)s;
  for (int32_t i = 0; i < length; ++i)
    if (bytes[i] == c) return i + 1;
  return 0;
}

#undef CHARPOS_REFERENCE_INLINE
