/* CharPos_Nox_IA32_1: four bytes at a time with the zero-byte word test,
 * unrolled over pairs of words whose loads run ahead of their tests, and a
 * single length check at the end instead of a per-byte bound.
 *
 * Chr arrives in AL, the counted string P in EDX; the position comes back in
 * EAX. EBP, EBX, ESI and EDI are saved once P is known to be non-null, and P
 * itself is kept on the stack for the position arithmetic. Whole words are
 * read, so up to six bytes past the terminating zero; a match found there is
 * thrown away by the length check. */
#include "candidates/CandidateCopiesAsm.h"

  .intel_syntax noprefix

  /* The counted string's length field sits in the four bytes before P. */
  .set LENGTH_FIELD, -4
  /* The word test: T = (Y - LOW_BITS) and not Y and HIGH_BITS is non-zero
   * exactly when the word Y holds a zero byte, and its lowest set bit marks
   * the first one. */
  .set LOW_BITS, 0x01010101
  .set HIGH_BITS, 0x80808080
  .set ALL_BITS, -1
  /* Clears the low two bits of a negative offset: rounds down to whole words. */
  .set WORD_MASK, -4
  .set WORD_BYTES, 4
  .set PAIR_BYTES, 8
  /* Bits between the top bits of neighbouring bytes of T. */
  .set BYTE_BITS, 8
  /* Where the pushes below leave the caller's P: above EDI and ESI. */
  .set SAVED_P, 8

.macro BODY_Nox_IA32_1
  /* The empty string is the null pointer: leave before anything is saved. */
  test edx, edx
  jnz .Lnonnull_\@
  xor eax, eax
  ret
.Lnonnull_\@:
  SAVE_REGS ebp, ebx
  PUSH_VALUE edx
  SAVE_REGS esi, edi

  /* M = Chr in all four bytes, built from AL alone (the rest of EAX is
   * whatever the caller left). EDI keeps M for reloading; EAX and ESI start
   * as M so that XOR with a word in memory is load and compare in one. */
  mov ah, al
  movzx edi, ax
  shl eax, 16
  or edi, eax
  mov eax, edi
  mov esi, edi
  mov ebp, HIGH_BITS

  /* ECX = -4n for the n words that cover the characters, EDX = P + 4n, so
   * word i lies at EDX + ECX + 4i and the offset counts up to zero. */
  mov ecx, [edx + LENGTH_FIELD]
  neg ecx
  and ecx, WORD_MASK
  sub edx, ecx

  /* Word 0 is tested on its own, even for a zero length (a match in it then
   * lies past Len and is dropped by the final check). */
  xor eax, [edx + ecx]
  lea ebx, [eax - LOW_BITS]
  xor eax, ALL_BITS
  and eax, ebx
  and eax, ebp
  jnz .Lmatch_\@
  add ecx, WORD_BYTES
  jge .Lnone_\@
  mov eax, edi
  xor eax, [edx + ecx]

  /* Pairs of words: the second word is loaded before the first one's test,
   * and the next pair's first word before this pair's second test, so that
   * the loads overlap the arithmetic. The next first word is only loaded
   * when another pair follows; the last pair may read the word at P + 4n,
   * wholly past the characters. */
.Lpairs_\@:
  xor esi, [edx + ecx + WORD_BYTES]
  lea ebx, [eax - LOW_BITS]
  xor eax, ALL_BITS
  and eax, ebx
  and eax, ebp
  jnz .Lmatch_\@
  lea ebx, [esi - LOW_BITS]
  xor esi, ALL_BITS
  and ebx, esi
  add ecx, PAIR_BYTES
  jge .Llastsecond_\@
  mov eax, edi
  xor eax, [edx + ecx]
  mov esi, edi
  and ebx, ebp
  jz .Lpairs_\@

  /* The second word of a pair matched: its T is in EBX and it lies one word
   * below the already advanced offset. */
.Lsecondmatch_\@:
  mov eax, ebx
  sub ecx, WORD_BYTES

  /* Match word at EDX + ECX with its T in EAX: EDX becomes 4i + 1, then each
   * shift moves the next byte's top bit into the carry until the first marked
   * byte is reached; INC leaves the carry alone. */
.Lmatch_\@:
  lea edx, [edx + ecx + 1]
  sub edx, [esp + SAVED_P]
  shr eax, BYTE_BITS
  jc .Lposition_\@
  inc edx
  shr eax, BYTE_BITS
  jc .Lposition_\@
  inc edx
  shr eax, BYTE_BITS
  jc .Lposition_\@
  inc edx
.Lposition_\@:
  mov eax, edx

  /* Restore, P coming back into EDX, and drop a match that lies past the
   * last character (in the partly filled last word or the word after it). */
.Lrestore_\@:
  .cfi_remember_state
  RESTORE_REGS edi, esi
  POP_VALUE edx
  RESTORE_REGS ebx, ebp
  cmp eax, [edx + LENGTH_FIELD]
  jg .Lpastend_\@
  ret
.Lpastend_\@:
  xor eax, eax
  ret
  .cfi_restore_state

  /* The last pair's second word, tested after the loop has ended. */
.Llastsecond_\@:
  and ebx, ebp
  jnz .Lsecondmatch_\@

  /* No word holds Chr: return 0 (which the length check lets through). */
.Lnone_\@:
  xor eax, eax
  jmp .Lrestore_\@
.endm

  /* Four copies of the same code, entries at 8, 12, 0 and 4 modulo 16. */
  CHARPOS_ASM_COPY CharPos_Nox_IA32_1_a, 8, BODY_Nox_IA32_1
  CHARPOS_ASM_COPY CharPos_Nox_IA32_1_b, 12, BODY_Nox_IA32_1
  CHARPOS_ASM_COPY CharPos_Nox_IA32_1_c, 0, BODY_Nox_IA32_1
  CHARPOS_ASM_COPY CharPos_Nox_IA32_1_d, 4, BODY_Nox_IA32_1

  ASM_FILE_END
