#pragma once
// The calling contract every candidate honours: the character in AL (bits 8-31
// of EAX are whatever the caller left), the counted string in EDX, the 1-based
// position (0 when absent) in EAX. EBX, ESI, EDI, EBP, ESP and the direction
// flag are preserved; a candidate that touched MMX executes EMMS before it
// returns. regparm(2) is exactly that convention for C++ code.
#include <cstdint>

#include "platform/GuardedCall.h"

#define CHARPOS_CC __attribute__((regparm(2)))

typedef int32_t(CHARPOS_CC* CharPosFunction)(uint32_t chr, const char* str);

// Declares the four copies a..d of one algorithm group.
#define CHARPOS_DECLARE_GROUP(group)                                      \
  extern "C" CHARPOS_CC int32_t group##_a(uint32_t chr, const char* str); \
  extern "C" CHARPOS_CC int32_t group##_b(uint32_t chr, const char* str); \
  extern "C" CHARPOS_CC int32_t group##_c(uint32_t chr, const char* str); \
  extern "C" CHARPOS_CC int32_t group##_d(uint32_t chr, const char* str);

// Every call of a candidate outside the timed loop: through the guarded thunk,
// so that a candidate that breaks the contract, faults or never returns
// cannot harm the tool (see GuardedCall.h). The result is the candidate's EAX.
inline int32_t CallCandidate(CharPosFunction candidate, uint32_t chr, const char* str) {
  return CallGuarded(chr, reinterpret_cast<uintptr_t>(str), reinterpret_cast<const void*>(candidate));
}
