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
  jnz 1f
  xor eax, eax
  ret
1:
  /* EBX keeps Len for the position arithmetic and ECX becomes -Len, the
   * offset of the first character from the end; the NEG flags a zero length. */
  mov ecx, [edx + LENGTH_FIELD]
  push ebx
  .cfi_adjust_cfa_offset 4
  .cfi_rel_offset ebx, 0
  mov ebx, ecx
  neg ecx
  jz 8f
  cmp ecx, -BLOCK_BYTES
  jle 2f

  /* Short strings (fewer than eight characters): test P+0 .. P+6 in turn,
   * counting ECX up from -Len so that exactly Len bytes are tested; a match
   * at P+k leaves ECX = k - Len, from which the shared exit computes k+1. */
  cmp byte ptr [edx], al
  je 30f
  inc ecx
  jz 8f
  cmp byte ptr [edx + 1], al
  je 30f
  inc ecx
  jz 8f
  cmp byte ptr [edx + 2], al
  je 30f
  inc ecx
  jz 8f
  cmp byte ptr [edx + 3], al
  je 30f
  inc ecx
  jz 8f
  cmp byte ptr [edx + 4], al
  je 30f
  inc ecx
  jz 8f
  cmp byte ptr [edx + 5], al
  je 30f
  inc ecx
  jz 8f
  cmp byte ptr [edx + 6], al
  je 30f

  /* Not found, or a zero length. */
8:
  xor eax, eax
  .cfi_remember_state
  pop ebx
  .cfi_adjust_cfa_offset -4
  .cfi_restore ebx
  ret
  .cfi_restore_state

  /* Long strings: EDX becomes End = P + Len and ECX the offset of the next
   * block from End, starting at -Len so that the first block covers
   * characters 1 to 8. */
2:
  sub edx, ecx

  /* One block: eight tests in address order, each with its own exit so that
   * the position follows from the offset and the byte's place in the block. */
3:
  cmp byte ptr [edx + ecx], al
  je 30f
  cmp byte ptr [edx + ecx + 1], al
  je 31f
  cmp byte ptr [edx + ecx + 2], al
  je 32f
  cmp byte ptr [edx + ecx + 3], al
  je 33f
  cmp byte ptr [edx + ecx + 4], al
  je 34f
  cmp byte ptr [edx + ecx + 5], al
  je 35f
  cmp byte ptr [edx + ecx + 6], al
  je 36f
  cmp byte ptr [edx + ecx + 7], al
  je 37f

  /* The next block starts at the multiple of 8 not above C + 8, which lines
   * every later block up with End, so the last one ends at End - 1 and the
   * offset reaches exactly zero; the second block may overlap the first. */
  add ecx, BLOCK_BYTES
  and ecx, BLOCK_MASK
  jnz 3b
  jmp 8b

  /* Found at End + C + j: its position is C + j + Len + 1. */
30:
  lea eax, [ecx + ebx + 1]
  jmp 9f
31:
  lea eax, [ecx + ebx + 2]
  jmp 9f
32:
  lea eax, [ecx + ebx + 3]
  jmp 9f
33:
  lea eax, [ecx + ebx + 4]
  jmp 9f
34:
  lea eax, [ecx + ebx + 5]
  jmp 9f
35:
  lea eax, [ecx + ebx + 6]
  jmp 9f
36:
  lea eax, [ecx + ebx + 7]
  jmp 9f
37:
  lea eax, [ecx + ebx + 8]
9:
  pop ebx
  .cfi_adjust_cfa_offset -4
  .cfi_restore ebx
  ret
.endm

  /* Four copies of the same code, entries at 4, 8, 12 and 0 modulo 16. */
  CHARPOS_ASM_COPY CharPos_WQB_IA32_1_a, 4, BODY_WQB_IA32_1
  CHARPOS_ASM_COPY CharPos_WQB_IA32_1_b, 8, BODY_WQB_IA32_1
  CHARPOS_ASM_COPY CharPos_WQB_IA32_1_c, 12, BODY_WQB_IA32_1
  CHARPOS_ASM_COPY CharPos_WQB_IA32_1_d, 0, BODY_WQB_IA32_1

  .section .note.GNU-stack,"",@progbits
