/* The vector candidates of the WQB unit: CharPos_WQB_MMX_1 and
 * CharPos_WQB_SSE_1 compare eight characters at a time in MMX registers,
 * CharPos_WQB_SSE2_1 sixteen at a time in XMM registers.
 *
 * All three take Chr in AL (bits 8-31 of EAX are whatever the caller left)
 * and the counted string P in EDX, and return the position in EAX. Short
 * strings only take byte tests, so they run without the vector unit. They
 * read the length field and the characters, never the terminating zero.
 * Every return that follows an MMX instruction executes EMMS first, so the
 * x87 stack is empty again for the caller. */
#include "candidates/CandidateCopiesAsm.h"

  .intel_syntax noprefix

  /* The counted string's length field sits in the four bytes before P. */
  .set LENGTH_FIELD, -4
  /* Characters compared per MMX block; strings up to this length take the
   * byte tests. */
  .set MMX_BLOCK, 8
  /* Low address bits that an 8-byte-aligned MMX load leaves clear. */
  .set MMX_ALIGN_BITS, MMX_BLOCK - 1
  /* Characters compared per XMM block; shorter strings take the byte
   * sequence only. */
  .set XMM_BLOCK, 16
  /* Low address bits that an aligned XMM load (MOVAPS) needs clear. */
  .set XMM_ALIGN_BITS, XMM_BLOCK - 1
  /* Strings of at least this length reach the aligned XMM loop. */
  .set XMM_LOOP_LENGTH, 2 * XMM_BLOCK
  /* PSHUFW/PSHUFLW/PSHUFD order that copies element 0 everywhere. */
  .set BROADCAST_ELEMENT0, 0
  /* Shifts packed bytes 2 and 3 of a PACKSSWB result down to bytes 0 and 1. */
  .set UPPER_PAIR_SHIFT, 16

/* Short strings (0 to 8 characters) for both WQB MMX-register candidates:
 * a zero length returns 0 whatever the bytes at P hold; otherwise the bytes P+0 .. P+7 are tested in order with ECX counting the length down,
 * and a match at P+k returns the constant k+1; no MMX instruction runs here,
 * so there is no EMMS either. */
.macro WQB_SHORT_BYTES
  test ecx, ecx
  jz .Lw0_\@
  cmp byte ptr [edx], al
  je .Lw1_\@
  dec ecx
  jz .Lw0_\@
  cmp byte ptr [edx + 1], al
  je .Lw2_\@
  dec ecx
  jz .Lw0_\@
  cmp byte ptr [edx + 2], al
  je .Lw3_\@
  dec ecx
  jz .Lw0_\@
  cmp byte ptr [edx + 3], al
  je .Lw4_\@
  dec ecx
  jz .Lw0_\@
  cmp byte ptr [edx + 4], al
  je .Lw5_\@
  dec ecx
  jz .Lw0_\@
  cmp byte ptr [edx + 5], al
  je .Lw6_\@
  dec ecx
  jz .Lw0_\@
  cmp byte ptr [edx + 6], al
  je .Lw7_\@
  dec ecx
  jz .Lw0_\@
  cmp byte ptr [edx + 7], al
  je .Lw8_\@
.Lw0_\@:
  xor eax, eax
  ret
.Lw1_\@:
  mov eax, 1
  ret
.Lw2_\@:
  mov eax, 2
  ret
.Lw3_\@:
  mov eax, 3
  ret
.Lw4_\@:
  mov eax, 4
  ret
.Lw5_\@:
  mov eax, 5
  ret
.Lw6_\@:
  mov eax, 6
  ret
.Lw7_\@:
  mov eax, 7
  ret
.Lw8_\@:
  mov eax, 8
  ret
.endm

/* MMX block test of the eight characters in MM1 against the broadcast in
 * MM0: PACKSSWB folds the eight byte results into four bytes of EAX (0x7F,
 * 0x80 or 0xFF for a pair with a match), which needs only the basic MMX set. */
.macro MMX_PACK_TEST
  pcmpeqb mm1, mm0
  packsswb mm1, mm1
  movd eax, mm1
  test eax, eax
.endm

/* SSE block test of the same eight characters: PMOVMSKB gathers one bit per
 * character, so the first match is a single bit scan away. */
.macro SSE_MASK_TEST
  pcmpeqb mm1, mm0
  pmovmskb eax, mm1
  test eax, eax
.endm

/* The block walk both WQB MMX-register candidates share. ECX is the offset
 * from End of the next block and Len sits on the stack; a match leaves the
 * block's test result in EAX and jumps to `found` with ECX already advanced
 * past the block (the `test` macro compares MM1 with MM0 and sets the flags), and the end of the string is reached at `last`. */
.macro WQB_BLOCK_WALK test, found, last
  /* The first block is the eight characters at P, read unaligned. */
  movq mm1, qword ptr [edx + ecx]
  add ecx, MMX_BLOCK
  \test
  jnz \found

  /* Aligned blocks only pay off if at least one more block lies wholly
   * before the last one; the next block then starts at the 8-aligned address
   * at or below End + ECX, overlapping the first by up to seven bytes. */
  cmp ecx, -MMX_BLOCK
  jge \last
  lea eax, [edx + ecx]
  and eax, MMX_ALIGN_BITS
  sub ecx, eax

  /* Aligned blocks, two per pass, while a whole block still lies before
   * the last block at End - 8. */
.Lpair_\@:
  movq mm1, qword ptr [edx + ecx]
  add ecx, MMX_BLOCK
  \test
  jnz \found
  cmp ecx, -MMX_BLOCK
  jge \last
  movq mm1, qword ptr [edx + ecx]
  add ecx, MMX_BLOCK
  \test
  jnz \found
  cmp ecx, -MMX_BLOCK
  jl .Lpair_\@
.endm

/* CharPos_WQB_MMX_1: a first unaligned block, 8-aligned blocks, and an
 * unaligned last block that ends at the last character, so the long path
 * never falls back to single bytes. Saves no register; uses one stack slot. */
.macro BODY_WQB_MMX_1
  /* The empty string is the null pointer. */
  test edx, edx
  jnz .Lnonnull_\@
  xor eax, eax
  ret
.Lnonnull_\@:
  mov ecx, [edx + LENGTH_FIELD]
  cmp ecx, MMX_BLOCK
  jg .Llong_\@
  WQB_SHORT_BYTES

  /* Long strings: the character pair AX fills all four words of MM0, so
   * the upper half of EAX does not matter; EDX becomes End, Len is kept on
   * the stack for the position arithmetic and ECX starts at -Len. */
.Llong_\@:
  mov ah, al
  movd mm0, eax
  punpcklwd mm0, mm0
  punpckldq mm0, mm0
  add edx, ecx
  PUSH_VALUE ecx
  neg ecx
  WQB_BLOCK_WALK MMX_PACK_TEST, .Lfound_\@, .Llast_\@

  /* The last block, End - 8 .. End - 1, read unaligned; it overlaps the
   * block before it, which costs less than testing the ragged end bytewise. */
.Llast_\@:
  .cfi_remember_state
  POP_VALUE ecx
  movq mm1, qword ptr [edx - MMX_BLOCK]
  MMX_PACK_TEST
  jnz .Llastfound_\@
  emms
  xor eax, eax
  ret
.Llastfound_\@:
  sub ecx, MMX_BLOCK
  jmp .Ldecode_\@
  .cfi_restore_state

  /* A match in a block before the last one: it started at offset
   * Len + ECX - 8 from P. */
.Lfound_\@:
  POP_VALUE edx
  lea ecx, [ecx + edx - MMX_BLOCK]

  /* ECX holds the block's offset B from P. The lowest nonzero packed byte w
   * holds the first match, at 2w for 0x7F or 0xFF (the lower byte wins) and
   * at 2w + 1 for 0x80: (w-byte xor 2) and 3 is 1 or 2, the 1-based step. */
.Ldecode_\@:
  emms
  test al, al
  jnz .Lpair0_\@
  add ecx, 2
  test ah, ah
  jnz .Lpair1_\@
  shr eax, UPPER_PAIR_SHIFT
  add ecx, 2
  test al, al
  jnz .Lpair0_\@
  add ecx, 2
.Lpair1_\@:
  mov al, ah
.Lpair0_\@:
  xor eax, 2
  and eax, 3
  add eax, ecx
  ret
.endm

/* CharPos_WQB_SSE_1: the walk of CharPos_WQB_MMX_1 with PSHUFW for the
 * broadcast and PMOVMSKB with BSF in place of the four-way pack decoding. */
.macro BODY_WQB_SSE_1
  /* The empty string is the null pointer. */
  test edx, edx
  jnz .Lnonnull_\@
  xor eax, eax
  ret
.Lnonnull_\@:
  mov ecx, [edx + LENGTH_FIELD]
  cmp ecx, MMX_BLOCK
  jg .Llong_\@
  WQB_SHORT_BYTES

  /* Long strings: one PSHUFW spreads the character pair AX over MM0;
   * EDX becomes End, Len goes on the stack and ECX starts at -Len. */
.Llong_\@:
  mov ah, al
  movd mm0, eax
  pshufw mm0, mm0, BROADCAST_ELEMENT0
  add edx, ecx
  PUSH_VALUE ecx
  neg ecx
  WQB_BLOCK_WALK SSE_MASK_TEST, .Lfound_\@, .Llast_\@

  /* The last block, End - 8 .. End - 1, compared straight from memory:
   * the broadcast is not needed after it. */
.Llast_\@:
  .cfi_remember_state
  POP_VALUE ecx
  pcmpeqb mm0, qword ptr [edx - MMX_BLOCK]
  pmovmskb eax, mm0
  emms
  test eax, eax
  jnz .Llastfound_\@
  ret
.Llastfound_\@:
  bsf eax, eax
  lea eax, [eax + ecx - MMX_BLOCK + 1]
  ret
  .cfi_restore_state

  /* A match in a block before the last one, which started at offset
   * Len + ECX - 8 from P; BSF finds the lowest set bit, the first match. */
.Lfound_\@:
  POP_VALUE edx
  emms
  bsf eax, eax
  add ecx, edx
  lea eax, [eax + ecx - MMX_BLOCK + 1]
  ret
.endm

/* One test of the SSE2 byte sequence: count the position up, then compare
 * the byte `back` characters before End with BL. */
.macro SSE2_BYTE_TEST tag, back
.Lback\back\()_\tag:
  inc eax
  cmp byte ptr [edx - \back], bl
  je .Lexit_\tag
.endm

/* CharPos_WQB_SSE2_1: sixteen characters per compare, an unaligned first
 * block, MOVAPS on 16-aligned blocks in the middle, and one unrolled byte
 * sequence for short strings and the ragged end. Saves EBX after its null
 * test; changes XMM0 and XMM1 and no MMX register. */
.macro BODY_WQB_SSE2_1
  /* The empty string is the null pointer. */
  test edx, edx
  jnz .Lnonnull_\@
  xor eax, eax
  ret
.Lnonnull_\@:
  mov ecx, [edx + LENGTH_FIELD]
  SAVE_REGS ebx
  /* BL keeps Chr for the byte sequence while EAX counts positions. */
  mov ebx, eax
  cmp ecx, XMM_BLOCK
  jge .Lvector_\@

  /* Fewer than sixteen characters: the byte sequence tests them all,
   * entered at the byte End - Len (a zero length enters at its return 0). */
  add edx, ecx
  xor eax, eax
  jmp dword ptr [.Lbyn_\@ + ecx * 4]

  /* The byte sequence: the bytes End - 16 .. End - 1 in order, EAX counting
   * the position up before each test; entering at End - n tests the last n. */
  SSE2_BYTE_TEST \@, 16
  SSE2_BYTE_TEST \@, 15
  SSE2_BYTE_TEST \@, 14
  SSE2_BYTE_TEST \@, 13
  SSE2_BYTE_TEST \@, 12
  SSE2_BYTE_TEST \@, 11
  SSE2_BYTE_TEST \@, 10
  SSE2_BYTE_TEST \@, 9
  SSE2_BYTE_TEST \@, 8
  SSE2_BYTE_TEST \@, 7
  SSE2_BYTE_TEST \@, 6
  SSE2_BYTE_TEST \@, 5
  SSE2_BYTE_TEST \@, 4
  SSE2_BYTE_TEST \@, 3
  SSE2_BYTE_TEST \@, 2
  SSE2_BYTE_TEST \@, 1
.Lback0_\@:
  xor eax, eax
.Lexit_\@:
  RETURN_RESTORING ebx

  /* Sixteen characters or more: the character pair spread over all of XMM1
   * (PSHUFLW fills the low quadword, PSHUFD copies it up), then the first
   * sixteen characters compared unaligned from P. */
.Lvector_\@:
  mov ah, al
  movd xmm1, eax
  pshuflw xmm1, xmm1, BROADCAST_ELEMENT0
  pshufd xmm1, xmm1, BROADCAST_ELEMENT0
  movups xmm0, xmmword ptr [edx]
  pcmpeqb xmm0, xmm1
  pmovmskb eax, xmm0
  test eax, eax
  jz .Lnotfirst_\@
  bsf eax, eax
  inc eax
  jmp .Lexit_\@

  /* Up to 31 characters: the byte sequence takes characters 17 .. Len. */
.Lnotfirst_\@:
  cmp ecx, XMM_LOOP_LENGTH
  jge .Laligned_\@
  add edx, ecx
  mov eax, XMM_BLOCK
  jmp dword ptr [.Lbyn_\@ + ecx * 4 - XMM_BLOCK * 4]

  /* 32 characters or more: aligned blocks from A, the first 16-aligned
   * address at or after P (A = P rereads the first block). ECX counts
   * A - (End - 16) up to a positive value, EDX holds End - 16, and Len - 16
   * on the stack turns ECX back into the offset A - P. */
.Laligned_\@:
  lea eax, [ecx - XMM_BLOCK]
  PUSH_VALUE eax
  mov ecx, edx
  neg ecx
  and ecx, XMM_ALIGN_BITS
  sub ecx, eax
  add edx, eax
.Lloop_\@:
  movaps xmm0, xmmword ptr [edx + ecx]
  pcmpeqb xmm0, xmm1
  pmovmskb eax, xmm0
  test eax, eax
  jnz .Lfound_\@
  add ecx, XMM_BLOCK
  jle .Lloop_\@

  /* r = ECX, 1 .. 16, characters remain from A to End: EAX becomes A - P
   * and the byte sequence is entered for n = 16 - r (r = 16 returns 0). */
  .cfi_remember_state
  POP_VALUE eax
  add eax, ecx
  add edx, XMM_BLOCK
  jmp dword ptr [.Lbyr_\@ + ecx * 4 - 4]
  .cfi_restore_state

  /* A match in the aligned block at A: its position is (A - P) + BSF + 1. */
.Lfound_\@:
  POP_VALUE edx
  bsf eax, eax
  add ecx, edx
  lea eax, [eax + ecx + 1]
  jmp .Lexit_\@

  /* Entries into the byte sequence: by n = 0 .. 16 characters still to
   * test, and by r = 1 .. 16 after the aligned loop (entry r is n = 16 - r). */
  RODATA_PUSH
  .balign 4
.Lbyn_\@:
  .long .Lback0_\@, .Lback1_\@, .Lback2_\@, .Lback3_\@, .Lback4_\@, .Lback5_\@, .Lback6_\@, .Lback7_\@
  .long .Lback8_\@, .Lback9_\@, .Lback10_\@, .Lback11_\@, .Lback12_\@, .Lback13_\@, .Lback14_\@
  .long .Lback15_\@, .Lback16_\@
.Lbyr_\@:
  .long .Lback15_\@, .Lback14_\@, .Lback13_\@, .Lback12_\@, .Lback11_\@, .Lback10_\@, .Lback9_\@
  .long .Lback8_\@, .Lback7_\@, .Lback6_\@, .Lback5_\@, .Lback4_\@, .Lback3_\@, .Lback2_\@, .Lback1_\@
  .long .Lback0_\@
  SECTION_POP
.endm

  /* Four copies of each, at the entry offsets modulo 16 the benchmark
   * report shows as their alignment. */
  CHARPOS_ASM_COPY CharPos_WQB_MMX_1_a, 0, BODY_WQB_MMX_1
  CHARPOS_ASM_COPY CharPos_WQB_MMX_1_b, 12, BODY_WQB_MMX_1
  CHARPOS_ASM_COPY CharPos_WQB_MMX_1_c, 8, BODY_WQB_MMX_1
  CHARPOS_ASM_COPY CharPos_WQB_MMX_1_d, 4, BODY_WQB_MMX_1

  CHARPOS_ASM_COPY CharPos_WQB_SSE_1_a, 0, BODY_WQB_SSE_1
  CHARPOS_ASM_COPY CharPos_WQB_SSE_1_b, 4, BODY_WQB_SSE_1
  CHARPOS_ASM_COPY CharPos_WQB_SSE_1_c, 8, BODY_WQB_SSE_1
  CHARPOS_ASM_COPY CharPos_WQB_SSE_1_d, 12, BODY_WQB_SSE_1

  CHARPOS_ASM_COPY CharPos_WQB_SSE2_1_a, 0, BODY_WQB_SSE2_1
  CHARPOS_ASM_COPY CharPos_WQB_SSE2_1_b, 4, BODY_WQB_SSE2_1
  CHARPOS_ASM_COPY CharPos_WQB_SSE2_1_c, 8, BODY_WQB_SSE2_1
  CHARPOS_ASM_COPY CharPos_WQB_SSE2_1_d, 12, BODY_WQB_SSE2_1

  ASM_FILE_END
