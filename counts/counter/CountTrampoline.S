/* One counted call: the routine in CountTarget called between the start and
 * the stop marker of the counting plugin (counts/CountMarkers.h), so that
 * what the plugin counts between them is the call instruction and the
 * routine's own instructions, its return included, and nothing else.
 *
 * int32_t CountTrampoline(chr in EAX, str in EDX)   through CallGuarded
 *
 * The guarded call hands over the character and the string in the registers
 * of the calling contract and takes back whatever the routine does to the
 * others; the trampoline touches no register before the call, so the
 * routine sees exactly what a timed call gives it. CountRowEnd marks the end
 * of a row's calls, whether they all returned or not. */
#include "platform/AsmMacros.h"
#include "counts/CountMarkers.h"

  .intel_syntax noprefix

.macro COUNT_MARK tag
  .byte COUNT_MARK_OPCODE_0, COUNT_MARK_OPCODE_1, COUNT_MARK_OPCODE_2, COUNT_MARK_OPCODE_3
  .long \tag
.endm

  .bss
  .balign 4
  .globl CountTarget
CountTarget:
  .long 0

ASM_ROUTINE_BEGIN CountTrampoline
  COUNT_MARK COUNT_MARK_START_TAG
  call dword ptr [CountTarget]
  COUNT_MARK COUNT_MARK_STOP_TAG
  ret
ASM_ROUTINE_END CountTrampoline

ASM_ROUTINE_BEGIN CountRowEnd
  COUNT_MARK COUNT_MARK_ROW_TAG
  ret
ASM_ROUTINE_END CountRowEnd

  .section .note.GNU-stack, "", @progbits
