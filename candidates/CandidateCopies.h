#pragma once
// Four copies of one C++ algorithm, each starting at a fixed offset modulo 16.
//
// Each copy is aligned to 16 and gets N no-op bytes in front of its entry
// (patchable_function_entry(N, N) puts them before the symbol), so the entry
// lies at N modulo 16. The body is one always-inline function, so the four
// copies are the same machine code at different addresses.
#include <cstdint>

#include "candidates/CharPosFunction.h"

#define CHARPOS_COPY_ATTRIBUTES(offset) \
  __attribute__((regparm(2), aligned(16), patchable_function_entry(offset, offset), noinline, used))

#define CHARPOS_DEFINE_COPY(name, offset, body)                                   \
  extern "C" CHARPOS_COPY_ATTRIBUTES(offset) int32_t name(uint32_t chr, const char* str) { \
    return body(static_cast<uint8_t>(chr), reinterpret_cast<const uint8_t*>(str));  \
  }

// body: `static inline __attribute__((always_inline)) int32_t F(uint8_t chr, const uint8_t* p)`.
#define CHARPOS_DEFINE_COPIES(group, body, offsetA, offsetB, offsetC, offsetD) \
  CHARPOS_DEFINE_COPY(group##_a, offsetA, body)                                 \
  CHARPOS_DEFINE_COPY(group##_b, offsetB, body)                                 \
  CHARPOS_DEFINE_COPY(group##_c, offsetC, body)                                 \
  CHARPOS_DEFINE_COPY(group##_d, offsetD, body)

#define CHARPOS_INLINE static inline __attribute__((always_inline))

// The length field of a non-null counted string.
CHARPOS_INLINE int32_t CountedLength(const uint8_t* p) {
  int32_t len;
  __builtin_memcpy(&len, p - 4, sizeof len);
  return len;
}

// A 32-bit little-endian word at any address (compiles to one load).
CHARPOS_INLINE uint32_t LoadWord(const uint8_t* p) {
  uint32_t word;
  __builtin_memcpy(&word, p, sizeof word);
  return word;
}
