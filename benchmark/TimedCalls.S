/* One timed measurement: two counter reads around `Count` calls of
 * CurrentCandidate with 'T' and `Count` calls with 'X' on one string.
 *
 * void TimedCandidateCalls(TimedCalls* m)   regparm(1), m in EAX
 *
 * Runs as a guarded region (CallGuardedRegion with m as its argument), on the
 * thread's candidate stack. Between the two counter reads there is nothing
 * but, per call, the two argument registers, the indirect call, the store of
 * the result and the loop's own control. The loop shares the registers of
 * the calling contract with the candidate in a way that shows any change
 * after the loop without a check per call:
 *   EBX  counts the calls down;
 *   EBP  counts them up (LEA, which sets no flags): unless EBX and EBP were
 *        both kept, EBP does not end at 2 x Count;
 *   ESI  and EDI keep the values the guarded call handed over: a candidate
 *        that leaves anything else there, a copy of its string argument
 *        included, is caught;
 *   ESP  must come back where it was, the direction flag clear.
 * The string is read from this frame for each call (a load that does not
 * wait for the candidate, so it costs no time of its own), not kept in a
 * register: a register the candidate did not keep must not change what the
 * later calls are handed. The result goes to a slot of this frame (a changed EDI or EBP cannot turn
 * the store into a wild write). What was not kept is stored in m->Breaks as
 * ContractBreak bits; the registers the guarded call expects back are its
 * own fixed values (CandidateStateMacros.h), not kept in this frame, which
 * the candidate's writes above its return address may reach. */
#include "platform/AsmMacros.h"
#include "platform/CandidateStateMacros.h"

  .intel_syntax noprefix

  /* struct TimedCalls (TimingCore.h) */
  .set M_STR, 0
  .set M_COUNT, 4
  .set M_START, 8
  .set M_STOP, 16
  .set M_LAST, 24
  .set M_BREAKS, 28
  .set M_COUNTER_FAILED, 32
  .set M_LAST_T, 36

  /* The frame: outgoing argument, result slot, the count, the breaks found
   * before the second counter read, the string, the last 'T' result. 44 bytes below the return
   * address keep the calls on a 16-byte boundary. */
  .set FRAME, 44
  .set F_ARGUMENT, 0
  .set F_RESULT, 4
  .set F_COUNT, 8
  .set F_BREAKS, 12
  .set F_STR, 16
  .set F_RESULT_T, 20

  ASM_ROUTINE_BEGIN TimedCandidateCalls
  sub esp, FRAME
  .cfi_adjust_cfa_offset FRAME
  mov ecx, [eax + M_COUNT]
  mov [esp + F_COUNT], ecx
  lea ecx, [eax + M_START]
  mov [esp + F_ARGUMENT], ecx
  call dword ptr [C_SYMBOL(BenchmarkCounter)]
  test al, al
  jz .Lcounter_failed
  mov eax, RP(RP_ARGUMENT)
  mov ecx, [eax + M_STR]
  mov [esp + F_STR], ecx
  mov esi, HANDED_ESI
  mov ebx, [esp + F_COUNT]
  mov edi, HANDED_EDI
  xor ebp, ebp
  /* Each loop on a cache line of its own (it is 27 bytes long), at the same
   * place whatever code is linked before it, so that builds time alike. */
  .balign 64
.Lcalls_t:
  mov edx, [esp + F_STR]
  mov eax, 0x54
  call dword ptr [C_SYMBOL(CurrentCandidate)]
  mov [esp + F_RESULT], eax
  lea ebp, [ebp + 1]
  sub ebx, 1
  jne .Lcalls_t
  /* The last 'T' result kept aside, outside both loops: the tool compares
   * it, as the last 'X' result, with the right answer. */
  mov eax, [esp + F_RESULT]
  mov [esp + F_RESULT_T], eax
  mov ebx, [esp + F_COUNT]
  .balign 64
.Lcalls_x:
  mov edx, [esp + F_STR]
  mov eax, 0x58
  call dword ptr [C_SYMBOL(CurrentCandidate)]
  mov [esp + F_RESULT], eax
  lea ebp, [ebp + 1]
  sub ebx, 1
  jne .Lcalls_x
  /* The counter is read by the tool's code, which needs the tool's segment
   * registers, its stack pointer and a clear direction flag: those first.
   * EBX, ESI, EDI and EBP survive the read (the counter keeps them). */
  CHECK_SEGMENTS .Lsegments_changed
.Lsegments_checked:
  xor edx, edx
  mov ecx, RP(RP_CANDIDATE_ESP)
  sub ecx, FRAME + 4
  cmp esp, ecx
  je .Lesp_kept
  or edx, BREAK_ESP
  mov esp, ecx
.Lesp_kept:
  pushfd
  .cfi_adjust_cfa_offset 4
  POP_VALUE ecx
  test ecx, EFLAGS_DF
  jz .Ldf_kept
  or edx, BREAK_DF
  cld
.Ldf_kept:
  mov [esp + F_BREAKS], edx
  mov eax, RP(RP_ARGUMENT)
  lea ecx, [eax + M_STOP]
  mov [esp + F_ARGUMENT], ecx
  call dword ptr [C_SYMBOL(BenchmarkCounter)]
  mov ecx, RP(RP_ARGUMENT)
  test al, al
  jz .Lcounter_failed
  mov edx, [esp + F_BREAKS]
  mov eax, [esp + F_COUNT]
  add eax, eax
  test ebx, ebx
  jnz .Lcount_broken
  cmp ebp, eax
  je .Lcount_kept
.Lcount_broken:
  or edx, BREAK_EBX | BREAK_EBP
.Lcount_kept:
  cmp esi, HANDED_ESI
  je .Lesi_kept
  or edx, BREAK_ESI
.Lesi_kept:
  cmp edi, HANDED_EDI
  je .Ledi_kept
  or edx, BREAK_EDI
.Ledi_kept:
  mov [ecx + M_BREAKS], edx
  mov eax, [esp + F_RESULT]
  mov [ecx + M_LAST], eax
  mov eax, [esp + F_RESULT_T]
  mov [ecx + M_LAST_T], eax
.Lreturn:
  mov ebx, HANDED_EBX
  mov esi, HANDED_ESI
  mov edi, HANDED_EDI
  mov ebp, HANDED_EBP
  add esp, FRAME
  .cfi_remember_state
  .cfi_adjust_cfa_offset -FRAME
  ret
  .cfi_restore_state

.Lcounter_failed:
  mov ecx, RP(RP_ARGUMENT)
  mov byte ptr [ecx + M_COUNTER_FAILED], 1
  jmp .Lreturn

.Lsegments_changed:
  FIX_SEGMENTS
  jmp .Lsegments_checked
  ASM_ROUTINE_END TimedCandidateCalls

  ASM_FILE_END
