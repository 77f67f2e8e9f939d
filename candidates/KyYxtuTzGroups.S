/* CharPos_YXTU_IA32_1: a byte loop unrolled twice, with the string pointer and
 * a down-counter of the characters still to test kept in registers.
 *
 * Chr arrives in AL, the counted string P in EDX; the position comes back in
 * EAX. Only EBX is saved. It reads the length field and the characters, never
 * the terminating zero. */
#include "candidates/CandidateCopiesAsm.h"

  .intel_syntax noprefix

  /* The counted string's length field sits in the four bytes before P. */
  .set LENGTH_FIELD, -4

.macro BODY_YXTU_IA32_1
  /* EBX keeps P for the final position; it is saved first so that every exit
   * below leaves through the same pop. */
  SAVE_REGS ebx
  mov cl, al
  mov ebx, edx
  mov eax, edx

  /* The empty string is the null pointer: EAX already holds the 0 to return. */
  test edx, edx
  jz .Lnone_\@

  /* From here EAX counts the characters not yet tested and EDX points at the
   * next one; a zero length leaves with that 0. */
  mov eax, [edx + LENGTH_FIELD]
  test eax, eax
  jz .Lnone_\@

  /* Two byte tests per pass, each followed by a step of the pointer and the
   * counter, so that a match stops the loop with EDX on the matching byte. */
.Lpair_\@:
  cmp byte ptr [edx], cl
  je .Lfound_\@
  inc edx
  dec eax
  jz .Lnone_\@
  cmp byte ptr [edx], cl
  je .Lfound_\@
  inc edx
  dec eax
  jnz .Lpair_\@

  /* Not found (or empty): EAX is 0 on every path that arrives here. */
.Lnone_\@:
  RETURN_RESTORING ebx

  /* Found: the position of the byte at EDX is its distance from P plus one. */
.Lfound_\@:
  mov eax, edx
  sub eax, ebx
  inc eax
  RESTORE_REGS ebx
  ret
.endm

  /* Four copies of the same code, entries at 4, 0, 12 and 8 modulo 16. */
  CHARPOS_ASM_COPY CharPos_YXTU_IA32_1_a, 4, BODY_YXTU_IA32_1
  CHARPOS_ASM_COPY CharPos_YXTU_IA32_1_b, 0, BODY_YXTU_IA32_1
  CHARPOS_ASM_COPY CharPos_YXTU_IA32_1_c, 12, BODY_YXTU_IA32_1
  CHARPOS_ASM_COPY CharPos_YXTU_IA32_1_d, 8, BODY_YXTU_IA32_1

  ASM_FILE_END
