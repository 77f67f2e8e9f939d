/* What the guarded call (GuardedCall.S) and the timed loop (benchmark/
 * TimedCalls.S) share: the offsets of struct RecoveryPoint (GuardedCall.h),
 * the bits they record, and the segment-register check that runs before
 * anything else after a candidate returns. Include from a .S file (intel
 * syntax) after AsmMacros.h. */
#ifndef CHARPOS_CANDIDATE_STATE_MACROS_H
#define CHARPOS_CANDIDATE_STATE_MACROS_H

  /* Offsets in struct RecoveryPoint. */
  .set RP_ESP, 0
  .set RP_CALLS, 4
  .set RP_BREAKS, 8
  .set RP_CANDIDATE_ESP, 24
  .set RP_STATE, 28
  .set RP_ARGUMENT, 32
  .set RP_CW, 36
  .set RP_CW_BEFORE, 38
  .set RP_CW_AFTER, 40
  .set RP_MXCSR, 44
  .set RP_MXCSR_BEFORE, 48
  .set RP_MXCSR_AFTER, 52
  .set RP_FLAGS_AFTER, 56
  .set RP_SEGMENT, 60

  /* What guarded code finds in EBX, ESI, EDI and EBP, and must leave there.
   * Values of the thunk's own, not the caller's: a caller may hold in one of
   * them just what the candidate is handed (the string, the sought
   * character) or what it copies there by mistake, and a candidate that
   * overwrote the register with that would go unnoticed. None is a small
   * number, an address the tool hands out or a repeated byte. */
  .set HANDED_EBX, 0x6B5EA3C1
  .set HANDED_ESI, 0x7C2D91F5
  .set HANDED_EDI, 0x5D3BE487
  .set HANDED_EBP, 0x4E19C7A3

  /* Bits of ContractBreaks. */
  .set BREAK_EBX, 1
  .set BREAK_ESI, 2
  .set BREAK_EDI, 4
  .set BREAK_EBP, 8
  .set BREAK_ESP, 16
  .set BREAK_DF, 32

  /* Bits of StateBreaks. */
  .set STATE_X87_CW, 1
  .set STATE_MXCSR, 2
  .set STATE_FLAGS, 4
  .set STATE_SEGMENT, 8
  .set STATE_ABOVE_RETURN, 16

  .set EFLAGS_DF, 0x400
  /* TF, DF, NT, AC, ID: the flags user code can change that change how later
   * code runs. */
  .set CHECKED_FLAGS, 0x100 | 0x400 | 0x4000 | 0x40000 | 0x200000

  /* Bytes above the candidate's return address that are checked for writes. */
  .set ABOVE_RETURN_BYTES, 32

/* A field of the calling thread's recovery point, reached through a segment
 * register so that no general register is spent on finding it. On Linux it
 * is the executable's thread-local variable (local-exec, through GS); on
 * Windows it lies in thread-local slots of the thread's environment block
 * (through FS) that the tool reserves at start (RecoveryPointSlots.h). */
#ifdef _WIN32
  .set RP_TEB_OFFSET, 0xE10 + 4 * 47
#define RP(field) fs:[RP_TEB_OFFSET + field]
#else
#define RP(field) gs:[CurrentRecoveryPoint@ntpoff + field]
#endif

/* Zeroes the ABOVE_RETURN_BYTES bytes at [reg], so that the next call's check
 * finds only its own writes there. Uses EDX. */
.macro ZERO_ABOVE_RETURN reg
  xor edx, edx
  .irp offset, 0, 4, 8, 12, 16, 20, 24, 28
  mov [\reg + \offset], edx
  .endr
.endm

/* Jumps to `mismatch` unless SS, DS, ES, FS and GS hold the tool's values.
 * The values are read through CS, so no data segment needs to be right.
 * Uses ECX. */
.macro CHECK_SEGMENTS mismatch
  mov ecx, ss
  cmp cx, word ptr cs:[C_SYMBOL(ToolSegments) + 0]
  jne \mismatch
  mov ecx, ds
  cmp cx, word ptr cs:[C_SYMBOL(ToolSegments) + 2]
  jne \mismatch
  mov ecx, es
  cmp cx, word ptr cs:[C_SYMBOL(ToolSegments) + 4]
  jne \mismatch
  mov ecx, fs
  cmp cx, word ptr cs:[C_SYMBOL(ToolSegments) + 6]
  jne \mismatch
  mov ecx, gs
  cmp cx, word ptr cs:[C_SYMBOL(ToolSegments) + 8]
  jne \mismatch
.endm

/* One register of FIX_SEGMENTS: the first one found changed goes into EDX as
 * (index + 1) << 16 | the value found. */
.macro FIX_SEGMENT seg, index
  mov ecx, \seg
  cmp cx, word ptr cs:[C_SYMBOL(ToolSegments) + 2 * \index]
  je .Lkept_\@
  test edx, edx
  jnz .Lload_\@
  movzx edx, cx
  or edx, (\index + 1) << 16
.Lload_\@:
  mov cx, word ptr cs:[C_SYMBOL(ToolSegments) + 2 * \index]
  mov \seg, cx
.Lkept_\@:
.endm

/* Puts the tool's values back into all five and records the first change in
 * the recovery point. Uses ECX and EDX. */
.macro FIX_SEGMENTS
  xor edx, edx
  FIX_SEGMENT ss, 0
  FIX_SEGMENT ds, 1
  FIX_SEGMENT es, 2
  FIX_SEGMENT fs, 3
  FIX_SEGMENT gs, 4
  test edx, edx
  jz .Lsegments_done_\@
  test dword ptr RP(RP_STATE), STATE_SEGMENT
  jnz .Lsegment_noted_\@
  mov RP(RP_SEGMENT), edx
.Lsegment_noted_\@:
  or dword ptr RP(RP_STATE), STATE_SEGMENT
.Lsegments_done_\@:
.endm

#endif
