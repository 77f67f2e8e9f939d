/* The MMX-register candidates of the QZV unit: CharPos_QZV_MMX_1 and
 * CharPos_QZV_SSE_1 compare whole 8-character blocks from P on and finish
 * the remaining Len mod 8 characters one by one, which keeps a single simple
 * loop at the price of up to seven byte tests at the end.
 *
 * Both take Chr in AL (bits 8-31 of EAX are whatever the caller left) and
 * the counted string P in EDX, and return the position in EAX. Strings of
 * fewer than eight characters take only byte tests and no MMX instruction.
 * They read the length field and the characters, never the terminating zero,
 * and execute EMMS before every return that follows an MMX instruction. */
#include "candidates/CandidateCopiesAsm.h"

  .intel_syntax noprefix

  /* The counted string's length field sits in the four bytes before P. */
  .set LENGTH_FIELD, -4
  /* Characters compared per MMX block; shorter strings take the byte loop. */
  .set MMX_BLOCK, 8
  /* log2 of MMX_BLOCK: the shift that rounds Len down to whole blocks. */
  .set MMX_BLOCK_SHIFT, 3
  /* PSHUFW order that copies word 0 to all four words. */
  .set BROADCAST_WORD0, 0
  /* Moves the upper doubleword of MM1 over the lower one in the broadcast. */
  .set DWORD_BITS, 32
  /* Shifts packed bytes 2 and 3 of a PACKSSWB result down to BL and BH. */
  .set UPPER_PAIR_SHIFT, 16
  /* Packed byte of a pair where only the lower character matches. */
  .set ONLY_LOWER_MATCH, 0x7F
  /* Packed byte of a pair whose two characters both match. */
  .set BOTH_MATCH, 0xFF

/* Block test of the eight characters in MM1 against the broadcast in MM0:
 * PACKSSWB folds the byte results pairwise into four bytes of EBX (0x7F,
 * 0x80 or 0xFF for a pair with a match), which needs only basic MMX. */
.macro QZV_PACK_TEST
  pcmpeqb mm1, mm0
  packsswb mm1, mm1
  movd ebx, mm1
  test ebx, ebx
.endm

/* Turns the packed test result in EBX into a position: EAX holds B, the
 * block's offset from P, on entry and B + 1 .. B + 8 on exit. The lowest
 * nonzero packed byte holds the first match; 0x7F (lower character only) and
 * 0xFF (both, the lower wins) mean the lower of its pair, 0x80 the upper. */
.macro QZV_PACK_DECODE
  test bl, bl
  jnz .Lpair_\@
  add eax, 2
  test bh, bh
  jnz .Lhigh_\@
  shr ebx, UPPER_PAIR_SHIFT
  add eax, 2
  test bl, bl
  jnz .Lpair_\@
  add eax, 2
.Lhigh_\@:
  mov bl, bh
.Lpair_\@:
  inc eax
  cmp bl, ONLY_LOWER_MATCH
  jbe .Ldone_\@
  cmp bl, BOTH_MATCH
  je .Ldone_\@
  inc eax
.Ldone_\@:
  emms
.endm

/* CharPos_QZV_MMX_1: saves EBX and EDI on entry and ESI on the MMX path;
 * ECX keeps Len on the MMX path for the tail. */
.macro BODY_QZV_MMX_1
  SAVE_REGS ebx
  SAVE_REGS edi
  /* The null pointer and a zero length both return 0. */
  test edx, edx
  jz .Lzero_\@
  mov edi, [edx + LENGTH_FIELD]
  test edi, edi
  jz .Lzero_\@
  cmp edi, MMX_BLOCK
  jae .Lblocks_\@

  /* Fewer than eight characters: one byte at a time, ECX the position. */
  xor ecx, ecx
.Lbyte_\@:
  inc ecx
  cmp byte ptr [edx + ecx - 1], al
  je .Lbytefound_\@
  cmp edi, ecx
  ja .Lbyte_\@
.Lzero_\@:
  xor eax, eax
  RETURN_RESTORING edi, ebx
.Lbytefound_\@:
  mov eax, ecx
  RETURN_RESTORING edi, ebx

  /* Eight characters or more: the character goes into all four bytes of
   * EAX and then into both halves of MM0; ESI walks the blocks and EDI is
   * Len rounded down to whole blocks. */
.Lblocks_\@:
  SAVE_REGS esi
  mov ecx, edi
  mov ah, al
  shl eax, 8
  mov al, ah
  shl eax, 8
  mov al, ah
  movd mm0, eax
  movq mm1, mm0
  psllq mm1, DWORD_BITS
  por mm0, mm1
  xor esi, esi
  shr edi, MMX_BLOCK_SHIFT
  add edi, edi
  add edi, edi
  add edi, edi

  /* Whole blocks, read at P + ESI as aligned as P happens to be. */
.Lblock_\@:
  movq mm1, qword ptr [edx + esi]
  add esi, MMX_BLOCK
  QZV_PACK_TEST
  jnz .Lblockfound_\@
  cmp esi, edi
  jb .Lblock_\@

  /* No match in the blocks: the vector unit is done, and up to seven
   * characters remain for byte tests against AL. */
  emms
  cmp esi, ecx
  je .Lnone_\@
.Ltail_\@:
  inc esi
  cmp byte ptr [edx + esi - 1], al
  je .Ltailfound_\@
  cmp ecx, esi
  ja .Ltail_\@
.Lnone_\@:
  xor eax, eax
  RETURN_RESTORING esi, edi, ebx
.Ltailfound_\@:
  mov eax, esi
  RETURN_RESTORING esi, edi, ebx

  /* A match in the block that ends at ESI. */
.Lblockfound_\@:
  lea eax, [esi - MMX_BLOCK]
  QZV_PACK_DECODE
  RETURN_RESTORING esi, edi, ebx
.endm

/* CharPos_QZV_SSE_1: the walk of CharPos_QZV_MMX_1 with a PSHUFW broadcast;
 * EAX becomes the block index and CL keeps the character, so no ESI is
 * needed. Saves EBX and EDI only once P is known to be non-null. */
.macro BODY_QZV_SSE_1
  /* The null pointer returns 0 before anything is saved. */
  test edx, edx
  jnz .Lnonnull_\@
  xor eax, eax
  ret
.Lnonnull_\@:
  SAVE_REGS ebx
  SAVE_REGS edi
  /* A zero length returns 0 too. */
  mov edi, [edx + LENGTH_FIELD]
  test edi, edi
  jz .Lzero_\@
  cmp edi, MMX_BLOCK
  jae .Lblocks_\@

  /* Fewer than eight characters: one byte at a time, ECX the position. */
  xor ecx, ecx
.Lbyte_\@:
  inc ecx
  cmp byte ptr [edx + ecx - 1], al
  je .Lbytefound_\@
  cmp edi, ecx
  ja .Lbyte_\@
.Lzero_\@:
  xor eax, eax
  RETURN_RESTORING edi, ebx
.Lbytefound_\@:
  mov eax, ecx
  RETURN_RESTORING edi, ebx

  /* Eight characters or more: PSHUFW spreads the character pair AX over
   * MM0; EAX walks the blocks from 0 and EDI is Len rounded down to whole
   * blocks. */
.Lblocks_\@:
  mov ah, al
  movd mm0, eax
  pshufw mm0, mm0, BROADCAST_WORD0
  mov ecx, eax
  xor eax, eax
  shr edi, MMX_BLOCK_SHIFT
  shl edi, MMX_BLOCK_SHIFT

  /* Whole blocks, read at P + EAX as aligned as P happens to be. */
.Lblock_\@:
  movq mm1, qword ptr [edx + eax]
  add eax, MMX_BLOCK
  QZV_PACK_TEST
  jnz .Lblockfound_\@
  cmp eax, edi
  jb .Lblock_\@

  /* No match in the blocks: the vector unit is done, and up to seven
   * characters remain for byte tests against CL; Len is read again from
   * the length field, since no register is left to hold it. */
  emms
  cmp eax, [edx + LENGTH_FIELD]
  je .Lnone_\@
.Ltail_\@:
  inc eax
  cmp byte ptr [edx + eax - 1], cl
  je .Ltailfound_\@
  cmp [edx + LENGTH_FIELD], eax
  ja .Ltail_\@
.Lnone_\@:
  xor eax, eax
.Ltailfound_\@:
  RETURN_RESTORING edi, ebx

  /* A match in the block that ends at EAX. */
.Lblockfound_\@:
  sub eax, MMX_BLOCK
  QZV_PACK_DECODE
  RETURN_RESTORING edi, ebx
.endm

  /* Four copies of each, at the entry offsets modulo 16 the benchmark
   * report shows as their alignment. */
  CHARPOS_ASM_COPY CharPos_QZV_MMX_1_a, 8, BODY_QZV_MMX_1
  CHARPOS_ASM_COPY CharPos_QZV_MMX_1_b, 0, BODY_QZV_MMX_1
  CHARPOS_ASM_COPY CharPos_QZV_MMX_1_c, 12, BODY_QZV_MMX_1
  CHARPOS_ASM_COPY CharPos_QZV_MMX_1_d, 4, BODY_QZV_MMX_1

  CHARPOS_ASM_COPY CharPos_QZV_SSE_1_a, 12, BODY_QZV_SSE_1
  CHARPOS_ASM_COPY CharPos_QZV_SSE_1_b, 0, BODY_QZV_SSE_1
  CHARPOS_ASM_COPY CharPos_QZV_SSE_1_c, 4, BODY_QZV_SSE_1
  CHARPOS_ASM_COPY CharPos_QZV_SSE_1_d, 8, BODY_QZV_SSE_1

  ASM_FILE_END
