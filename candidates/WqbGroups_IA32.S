/* CharPos_WQB_IA32_1: blocks of eight byte tests addressed by one register
 * that holds a negative offset from the end of the string and counts up to
 * zero, so that the loop test is the flags of the AND that aligns it.
 *
 * Chr arrives in AL, the counted string P in EDX; the position comes back in
 * EAX. Only EBX is saved, and only once P is known to be non-null. It reads
 * the length field and the characters, never the terminating zero. */
#include "candidates/CandidateCopiesAsm.h"

  .intel_syntax noprefix

  /* The counted string's length field sits in the four bytes before P. */
  .set LENGTH_FIELD, -4
  /* Bytes tested per block; strings shorter than this take the short path. */
  .set BLOCK_BYTES, 8
  /* Clears the low bits of a block offset: rounds down to a multiple of 8. */
  .set BLOCK_MASK, -BLOCK_BYTES

.macro BODY_WQB_IA32_1
  /* The empty string is the null pointer: leave before anything is saved. */
  test edx, edx
  jnz .Lnonnull_\@
  xor eax, eax
  ret
.Lnonnull_\@:
  /* EBX keeps Len for the position arithmetic and ECX becomes -Len, the
   * offset of the first character from the end; the NEG flags a zero length. */
  mov ecx, [edx + LENGTH_FIELD]
  SAVE_REGS ebx
  mov ebx, ecx
  neg ecx
  jz .Lnone_\@
  cmp ecx, -BLOCK_BYTES
  jle .Llong_\@

  /* Short strings (fewer than eight characters): test P+0 .. P+6 in turn,
   * counting ECX up from -Len so that exactly Len bytes are tested; a match
   * at P+k leaves ECX = k - Len, from which the shared exit computes k+1. */
  cmp byte ptr [edx], al
  je .Lat0_\@
  inc ecx
  jz .Lnone_\@
  cmp byte ptr [edx + 1], al
  je .Lat0_\@
  inc ecx
  jz .Lnone_\@
  cmp byte ptr [edx + 2], al
  je .Lat0_\@
  inc ecx
  jz .Lnone_\@
  cmp byte ptr [edx + 3], al
  je .Lat0_\@
  inc ecx
  jz .Lnone_\@
  cmp byte ptr [edx + 4], al
  je .Lat0_\@
  inc ecx
  jz .Lnone_\@
  cmp byte ptr [edx + 5], al
  je .Lat0_\@
  inc ecx
  jz .Lnone_\@
  cmp byte ptr [edx + 6], al
  je .Lat0_\@

  /* Not found, or a zero length. */
.Lnone_\@:
  xor eax, eax
  RETURN_RESTORING ebx

  /* Long strings: EDX becomes End = P + Len and ECX the offset of the next
   * block from End, starting at -Len so that the first block covers
   * characters 1 to 8. */
.Llong_\@:
  sub edx, ecx

  /* One block: eight tests in address order, each with its own exit so that
   * the position follows from the offset and the byte's place in the block. */
.Lblock_\@:
  cmp byte ptr [edx + ecx], al
  je .Lat0_\@
  cmp byte ptr [edx + ecx + 1], al
  je .Lat1_\@
  cmp byte ptr [edx + ecx + 2], al
  je .Lat2_\@
  cmp byte ptr [edx + ecx + 3], al
  je .Lat3_\@
  cmp byte ptr [edx + ecx + 4], al
  je .Lat4_\@
  cmp byte ptr [edx + ecx + 5], al
  je .Lat5_\@
  cmp byte ptr [edx + ecx + 6], al
  je .Lat6_\@
  cmp byte ptr [edx + ecx + 7], al
  je .Lat7_\@

  /* The next block starts at the multiple of 8 not above C + 8, which lines
   * every later block up with End, so the last one ends at End - 1 and the
   * offset reaches exactly zero; the second block may overlap the first. */
  add ecx, BLOCK_BYTES
  and ecx, BLOCK_MASK
  jnz .Lblock_\@
  jmp .Lnone_\@

  /* Found at End + C + j: its position is C + j + Len + 1. */
.Lat0_\@:
  lea eax, [ecx + ebx + 1]
  jmp .Lreturn_\@
.Lat1_\@:
  lea eax, [ecx + ebx + 2]
  jmp .Lreturn_\@
.Lat2_\@:
  lea eax, [ecx + ebx + 3]
  jmp .Lreturn_\@
.Lat3_\@:
  lea eax, [ecx + ebx + 4]
  jmp .Lreturn_\@
.Lat4_\@:
  lea eax, [ecx + ebx + 5]
  jmp .Lreturn_\@
.Lat5_\@:
  lea eax, [ecx + ebx + 6]
  jmp .Lreturn_\@
.Lat6_\@:
  lea eax, [ecx + ebx + 7]
  jmp .Lreturn_\@
.Lat7_\@:
  lea eax, [ecx + ebx + 8]
.Lreturn_\@:
  RESTORE_REGS ebx
  ret
.endm

  /* Four copies of the same code, entries at 4, 8, 12 and 0 modulo 16. */
  CHARPOS_ASM_COPY CharPos_WQB_IA32_1_a, 4, BODY_WQB_IA32_1
  CHARPOS_ASM_COPY CharPos_WQB_IA32_1_b, 8, BODY_WQB_IA32_1
  CHARPOS_ASM_COPY CharPos_WQB_IA32_1_c, 12, BODY_WQB_IA32_1
  CHARPOS_ASM_COPY CharPos_WQB_IA32_1_d, 0, BODY_WQB_IA32_1

  ASM_FILE_END
