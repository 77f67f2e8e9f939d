/* The one way the tool calls code it does not trust.
 *
 * int32_t CallGuarded(uint32_t eax, uint32_t edx, const void* code)
 *   regparm(3): EAX and EDX arrive in EAX and EDX and are handed to `code`
 *   unchanged, ECX holds `code`. Returns what `code` returned in EAX.
 *
 * Whatever the called code does to EBX, ESI, EDI, EBP, ESP or the direction
 * flag, the caller gets its own values back and a clear direction flag. What
 * it changed is or-ed into the thread's recovery point (ContractBreaks) for
 * the register check to report; nothing else looks at it.
 *
 * While the call runs, the thread's recovery point holds the stack pointer to
 * return to. A processor fault or the watchdog's signal then resumes at
 * GuardedCallLanding with that stack pointer (the signal handler edits the
 * interrupted context), so recovery never unwinds through the called code and
 * needs none of its unwind information, its stack pointer or its frame
 * pointer. The landing restores the tool's registers and leaves for
 * RaiseRecoveredFault as if the caller had called that instead: the fault
 * becomes an ordinary C++ exception thrown from the caller's call site.
 *
 * The recovery point is a thread-local variable of the executable, reached
 * through GS with the local-exec model: no register is spent on finding it. */
#include "platform/AsmMacros.h"

  .intel_syntax noprefix

  /* Offsets in struct RecoveryPoint (platform/GuardedCall.h). */
  .set RP_ESP, 0
  .set RP_CALLS, 4
  .set RP_BREAKS, 8

  /* Bits of ContractBreaks, as in GuardedCall.h. */
  .set BREAK_EBX, 1
  .set BREAK_ESI, 2
  .set BREAK_EDI, 4
  .set BREAK_EBP, 8
  .set BREAK_ESP, 16
  .set BREAK_DF, 32

  .set EFLAGS_DF, 0x400

  /* The frame below the return address: four saved registers, then twelve
   * bytes that put the stack back on a 16-byte boundary for the call, as
   * compiled code expects. */
  .set PAD, 12
  .set SAVED_EDI, PAD + 0
  .set SAVED_ESI, PAD + 4
  .set SAVED_EBX, PAD + 8
  .set SAVED_EBP, PAD + 12

  .section .rodata
  .balign 2
tool_control_word: .word 0x1332

  .globl GuardedCallLanding
  ASM_ROUTINE_BEGIN CallGuarded
  SAVE_REGS ebp, ebx, esi, edi
  sub esp, PAD
  .cfi_adjust_cfa_offset PAD
  /* Arm the recovery point; the call counter is the watchdog's sign of
   * progress. */
  mov gs:[CurrentRecoveryPoint@ntpoff + RP_ESP], esp
  add dword ptr gs:[CurrentRecoveryPoint@ntpoff + RP_CALLS], 1
  call ecx
  /* Nothing may change a register before the checks below. */
  cmp esp, gs:[CurrentRecoveryPoint@ntpoff + RP_ESP]
  jne .Lesp_moved
.Lcheck_registers:
  mov dword ptr gs:[CurrentRecoveryPoint@ntpoff + RP_ESP], 0
  cmp ebx, [esp + SAVED_EBX]
  jne .Lrecord_breaks
  cmp esi, [esp + SAVED_ESI]
  jne .Lrecord_breaks
  cmp edi, [esp + SAVED_EDI]
  jne .Lrecord_breaks
  cmp ebp, [esp + SAVED_EBP]
  jne .Lrecord_breaks
  /* The direction flag, read without touching a register: LEA keeps the
   * flags that TEST set. */
  pushfd
  .cfi_adjust_cfa_offset 4
  test dword ptr [esp], EFLAGS_DF
  lea esp, [esp + 4]
  .cfi_adjust_cfa_offset -4
  jnz .Lrecord_breaks
.Lreturn:
  add esp, PAD
  .cfi_remember_state
  .cfi_adjust_cfa_offset -PAD
  RESTORE_REGS edi, esi, ebx, ebp
  ret
  .cfi_restore_state

  /* The stack pointer came back moved: note it and take the armed value,
   * which is where the saved registers are. */
.Lesp_moved:
  mov esp, gs:[CurrentRecoveryPoint@ntpoff + RP_ESP]
  or dword ptr gs:[CurrentRecoveryPoint@ntpoff + RP_BREAKS], BREAK_ESP
  jmp .Lcheck_registers

  /* Something was not kept: work out what, note it and put the tool's values
   * back (the pops at .Lreturn restore the registers; the flag is cleared
   * here). EAX holds the result and stays; ECX and EDX are free. */
.Lrecord_breaks:
  xor edx, edx
  cmp ebx, [esp + SAVED_EBX]
  je .Lebx_kept
  or edx, BREAK_EBX
.Lebx_kept:
  cmp esi, [esp + SAVED_ESI]
  je .Lesi_kept
  or edx, BREAK_ESI
.Lesi_kept:
  cmp edi, [esp + SAVED_EDI]
  je .Ledi_kept
  or edx, BREAK_EDI
.Ledi_kept:
  cmp ebp, [esp + SAVED_EBP]
  je .Lebp_kept
  or edx, BREAK_EBP
.Lebp_kept:
  pushfd
  .cfi_adjust_cfa_offset 4
  POP_VALUE ecx
  test ecx, EFLAGS_DF
  jz .Ldf_kept
  or edx, BREAK_DF
.Ldf_kept:
  cld
  or gs:[CurrentRecoveryPoint@ntpoff + RP_BREAKS], edx
  jmp .Lreturn

  /* Reached from the signal handler with ESP = the armed value and the fault
   * noted in the recovery point. The x87 unit holds whatever the called code
   * left (sigreturn restored it): start it afresh under the tool's word. */
GuardedCallLanding:
  fninit
  fldcw word ptr [tool_control_word]
  cld
  mov dword ptr gs:[CurrentRecoveryPoint@ntpoff + RP_ESP], 0
  add esp, PAD
  .cfi_adjust_cfa_offset -PAD
  RESTORE_REGS edi, esi, ebx, ebp
  /* The caller's return address is on top: RaiseRecoveredFault runs as if
   * called from the caller's call site and throws from there. */
  jmp RaiseRecoveredFault
  ASM_ROUTINE_END CallGuarded

  .section .note.GNU-stack, "", @progbits
