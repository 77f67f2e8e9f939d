/* Own candidates for the Windows tests, one DLL: one right, and one each
 * that faults, that never returns and that breaks the calling contract
 * (EBX), each right on its results until it misbehaves, so that only what
 * it does can fail it. The run must go on past each to the next. */
#include <stdint.h>

#include "candidates/ReferenceCharPos.h"

#define CC __attribute__((regparm(2)))

CC int32_t CharPos_Win_Right(uint32_t chr, const char* str) { return ReferenceCharPos(chr, str); }

/* Reads address 16 on the first call. */
CC int32_t CharPos_Win_Faults(uint32_t chr, const char* str) {
  (void)chr, (void)str;
  int32_t value;
  __asm__ volatile("movl 16, %0" : "=r"(value));
  return value;
}

/* Spins for good: the watchdog must end the call. */
CC int32_t CharPos_Win_Hangs(uint32_t chr, const char* str) {
  (void)chr, (void)str;
  for (;;) __asm__ volatile("pause");
}

/* Right results, but EBX comes back changed: written in assembly, since a
 * compiler puts back what an inline statement changes. */
__asm__(".text\n"
        ".globl _CharPos_Win_BreaksEbx\n"
        ".def _CharPos_Win_BreaksEbx; .scl 2; .type 32; .endef\n"
        "_CharPos_Win_BreaksEbx:\n"
        "  call _CharPos_Win_Right\n"
        "  xorl $0x5A5A, %ebx\n"
        "  ret\n");
