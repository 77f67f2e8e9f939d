/* The routine the counters' own cost is read on: a return and nothing else,
 * one instruction and one branch per call. */
#include "platform/AsmMacros.h"

  .intel_syntax noprefix

ASM_ROUTINE_BEGIN CountEmptyRoutine
  ret
ASM_ROUTINE_END CountEmptyRoutine

  .section .note.GNU-stack, "", @progbits
