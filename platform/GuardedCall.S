/* The one way the tool calls code it does not trust.
 *
 * int32_t CallGuarded(uint32_t eax, uint32_t edx, const void* code)
 *   regparm(3): EAX and EDX arrive in EAX and EDX and are handed to `code`
 *   unchanged, ECX holds `code`. Returns what `code` returned in EAX.
 *
 * The called code runs on a stack of its own (the thread's candidate stack,
 * GuardedCall.h): nothing it writes relative to its stack pointer, above its
 * return address included, reaches the tool's stack, and what the thunk saved
 * lies on the tool's stack and in the thread's recovery point, out of reach.
 *
 * After the call, before anything else, the thunk puts back and checks, in
 * this order: the segment registers (read through CS, so that a changed DS
 * or GS cannot derail the check itself), the stack pointer, the bytes above
 * the return address, EBX, ESI, EDI, EBP (against the values it handed
 * over), the flags user code can set (TF, DF, NT, AC, ID) and the x87
 * control word. Whatever was changed is put
 * back; register and direction-flag changes are or-ed into ContractBreaks
 * for the register check, the rest into StateBreaks with the first change's
 * values. None of this needs a system call. MXCSR is not read here: STMXCSR
 * costs as much as the rest of the thunk together on some processors, so
 * TakeStateBreakText checks it, after every test, probe and measurement.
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
 * through GS with the local-exec model: no register is spent on finding it.
 * One call at a time per thread: the thunk does not nest. */
#include "platform/AsmMacros.h"
#include "platform/CandidateStateMacros.h"

  .intel_syntax noprefix

  /* The frame on the tool's stack below the return address: four saved
   * registers, then twelve bytes of scratch that put the stack back on a
   * 16-byte boundary. */
  .set PAD, 12
  .set SCRATCH, 0

  RODATA_SECTION
  .balign 2
tool_control_word: .word 0x1332

  .globl C_SYMBOL(GuardedCallLanding)
  ASM_ROUTINE_BEGIN CallGuarded
  SAVE_REGS ebp, ebx, esi, edi
  sub esp, PAD
  .cfi_adjust_cfa_offset PAD
  cmp dword ptr RP(RP_CANDIDATE_ESP), 0
  je .Lprepare_thread
.Lthread_prepared:
  /* Arm the recovery point; the call counter is the watchdog's sign of
   * progress. */
  mov RP(RP_ESP), esp
  add dword ptr RP(RP_CALLS), 1
  mov RP(RP_ARGUMENT), edx
  fnstcw word ptr RP(RP_CW)
  /* The called code gets values of the thunk's own in the registers it must
   * keep, not the caller's (CandidateStateMacros.h says why); the caller's
   * lie in this frame. */
  mov ebx, HANDED_EBX
  mov esi, HANDED_ESI
  mov edi, HANDED_EDI
  mov ebp, HANDED_EBP
  /* Unwinding never passes here (faults leave through the landing), so the
   * frame rule is left as it is while the candidate's stack is in use. */
  mov esp, RP(RP_CANDIDATE_ESP)
  call ecx
  /* Nothing may change a register before the checks below; EAX holds the
   * result, ECX and EDX are free. */
  CHECK_SEGMENTS .Lsegments_changed
.Lsegments_checked:
  cmp esp, RP(RP_CANDIDATE_ESP)
  jne .Lesp_moved
.Lesp_checked:
  mov esp, RP(RP_ESP)
  /* The bytes above the return address belong to the caller: the thunk keeps
   * them zero, so one OR over them shows a write. */
  mov ecx, RP(RP_CANDIDATE_ESP)
  mov edx, [ecx]
  or edx, [ecx + 4]
  or edx, [ecx + 8]
  or edx, [ecx + 12]
  or edx, [ecx + 16]
  or edx, [ecx + 20]
  or edx, [ecx + 24]
  or edx, [ecx + 28]
  jnz .Lwrote_above_return
.Labove_return_checked:
  cmp ebx, HANDED_EBX
  jne .Lrecord_breaks
  cmp esi, HANDED_ESI
  jne .Lrecord_breaks
  cmp edi, HANDED_EDI
  jne .Lrecord_breaks
  cmp ebp, HANDED_EBP
  jne .Lrecord_breaks
.Lregisters_checked:
  pushfd
  .cfi_adjust_cfa_offset 4
  POP_VALUE ecx
  and ecx, CHECKED_FLAGS
  cmp ecx, [C_SYMBOL(ToolSystemFlags)]
  jne .Lflags_changed
.Lflags_checked:
  fnstcw word ptr [esp + SCRATCH]
  mov cx, [esp + SCRATCH]
  cmp cx, RP(RP_CW)
  jne .Lcontrol_word_changed
.Lcontrol_word_checked:
  mov dword ptr RP(RP_ESP), 0
.Lreturn:
  add esp, PAD
  .cfi_remember_state
  .cfi_adjust_cfa_offset -PAD
  RESTORE_REGS edi, esi, ebx, ebp
  ret
  .cfi_restore_state

  /* First guarded call on this thread: prepare it (signal stack, candidate
   * stack, watchdog), keeping the three argument registers. */
.Lprepare_thread:
  PUSH_VALUE ecx
  PUSH_VALUE edx
  PUSH_VALUE eax
  sub esp, 4
  .cfi_adjust_cfa_offset 4
  call C_SYMBOL(PrepareThreadForGuardedCallsFromThunk)
  add esp, 4
  .cfi_adjust_cfa_offset -4
  POP_VALUE eax
  POP_VALUE edx
  POP_VALUE ecx
  jmp .Lthread_prepared

.Lsegments_changed:
  FIX_SEGMENTS
  jmp .Lsegments_checked

.Lesp_moved:
  or dword ptr RP(RP_BREAKS), BREAK_ESP
  jmp .Lesp_checked

  /* ECX points at the bytes above the return address: zero them again. */
.Lwrote_above_return:
  ZERO_ABOVE_RETURN ecx
  or dword ptr RP(RP_STATE), STATE_ABOVE_RETURN
  jmp .Labove_return_checked

  /* Something was not kept: work out what and note it; the pops at .Lreturn
   * put the tool's values back. */
.Lrecord_breaks:
  xor edx, edx
  cmp ebx, HANDED_EBX
  je .Lebx_kept
  or edx, BREAK_EBX
.Lebx_kept:
  cmp esi, HANDED_ESI
  je .Lesi_kept
  or edx, BREAK_ESI
.Lesi_kept:
  cmp edi, HANDED_EDI
  je .Ledi_kept
  or edx, BREAK_EDI
.Ledi_kept:
  cmp ebp, HANDED_EBP
  je .Lebp_kept
  or edx, BREAK_EBP
.Lebp_kept:
  or RP(RP_BREAKS), edx
  jmp .Lregisters_checked

  /* ECX: the checked flags as the call left them. A set direction flag
   * breaks the calling contract; the others are state. */
.Lflags_changed:
  mov edx, ecx
  xor edx, [C_SYMBOL(ToolSystemFlags)]
  test edx, EFLAGS_DF
  jz .Ldf_kept
  or dword ptr RP(RP_BREAKS), BREAK_DF
.Ldf_kept:
  test edx, CHECKED_FLAGS & ~EFLAGS_DF
  jz .Lflags_put_back
  test dword ptr RP(RP_STATE), STATE_FLAGS
  jnz .Lflags_noted
  pushfd
  .cfi_adjust_cfa_offset 4
  POP_VALUE edx
  mov RP(RP_FLAGS_AFTER), edx
.Lflags_noted:
  or dword ptr RP(RP_STATE), STATE_FLAGS
.Lflags_put_back:
  pushfd
  .cfi_adjust_cfa_offset 4
  and dword ptr [esp], ~CHECKED_FLAGS
  mov edx, [C_SYMBOL(ToolSystemFlags)]
  or [esp], edx
  popfd
  .cfi_adjust_cfa_offset -4
  jmp .Lflags_checked

  /* CX: the control word the call left. */
.Lcontrol_word_changed:
  test dword ptr RP(RP_STATE), STATE_X87_CW
  jnz .Lcontrol_word_noted
  mov RP(RP_CW_AFTER), cx
  mov cx, RP(RP_CW)
  mov RP(RP_CW_BEFORE), cx
.Lcontrol_word_noted:
  or dword ptr RP(RP_STATE), STATE_X87_CW
  fnclex
  fldcw word ptr RP(RP_CW)
  jmp .Lcontrol_word_checked

  /* Reached from the signal handler with ESP = the armed value on the tool's
   * stack, the segment registers and the flags already the tool's, and the
   * fault noted in the recovery point. The x87 unit holds whatever the
   * called code left (sigreturn restored it): start it afresh under the
   * tool's word. */
C_SYMBOL(GuardedCallLanding):
  fninit
  fldcw word ptr [tool_control_word]
  cld
  cmp byte ptr [C_SYMBOL(ThunkChecksMxcsr)], 0
  je .Lmxcsr_back
  ldmxcsr dword ptr RP(RP_MXCSR)
.Lmxcsr_back:
  /* The next call must not find this one's writes above its return address. */
  mov ecx, RP(RP_CANDIDATE_ESP)
  ZERO_ABOVE_RETURN ecx
  mov dword ptr RP(RP_ESP), 0
  add esp, PAD
  .cfi_adjust_cfa_offset -PAD
  RESTORE_REGS edi, esi, ebx, ebp
  /* The caller's return address is on top: RaiseRecoveredFault runs as if
   * called from the caller's call site and throws from there. */
  jmp C_SYMBOL(RaiseRecoveredFault)
  ASM_ROUTINE_END CallGuarded

#ifndef _WIN32
/* The signal handler's entry: a candidate may have left GS or FS changed, and
 * the kernel delivers the signal with them as they are, so they are put back
 * before the C++ handler touches thread-local data, and AC is cleared before
 * it touches anything. Then on to HandleFault with the same arguments. */
  ASM_ROUTINE_BEGIN FaultHandlerEntry
  mov ecx, gs
  cmp cx, word ptr cs:[C_SYMBOL(ToolSegments) + 8]
  je .Lgs_right
  mov cx, word ptr cs:[C_SYMBOL(ToolSegments) + 8]
  mov gs, cx
.Lgs_right:
  mov ecx, fs
  cmp cx, word ptr cs:[C_SYMBOL(ToolSegments) + 6]
  je .Lfs_right
  mov cx, word ptr cs:[C_SYMBOL(ToolSegments) + 6]
  mov fs, cx
.Lfs_right:
  pushfd
  .cfi_adjust_cfa_offset 4
  and dword ptr [esp], ~0x40000
  popfd
  .cfi_adjust_cfa_offset -4
  cld
  jmp C_SYMBOL(HandleFault)
  ASM_ROUTINE_END FaultHandlerEntry
#endif


  ASM_FILE_END
