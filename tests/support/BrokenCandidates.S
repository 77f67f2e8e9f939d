/* Candidates that break the calling contract the way new code does, one break
 * each. None carries any CFI on purpose: recovery from their faults must not
 * depend on unwind information. Where they return, they return the right
 * answer (a plain scan using EAX, ECX and EDX only), so that only the break
 * itself can make them fail. */
#include "tests/support/RightAnswerAsm.h"

  .intel_syntax noprefix
  .text

.macro BROKEN name
  .globl \name
  .type \name, @function
  .balign 16
\name:
.endm

.macro END_BROKEN name
  .size \name, . - \name
.endm

BROKEN Broken_IncrementsEbx
  inc ebx
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_IncrementsEbx

BROKEN Broken_InvertsEbx
  not ebx
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_InvertsEbx

BROKEN Broken_IncrementsEsi
  inc esi
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_IncrementsEsi

BROKEN Broken_ClearsEsi
  xor esi, esi
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_ClearsEsi

BROKEN Broken_InvertsEdi
  not edi
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_InvertsEdi

BROKEN Broken_InvertsEbp
  not ebp
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_InvertsEbp

/* Leave a copy of the string argument where a caller may well hold the
 * string itself: only a check against values of its own catches these. */
BROKEN Broken_CopiesStringToEbx
  mov ebx, edx
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_CopiesStringToEbx

BROKEN Broken_CopiesStringToEsi
  mov esi, edx
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_CopiesStringToEsi

BROKEN Broken_CopiesStringToEdi
  mov edi, edx
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_CopiesStringToEdi

BROKEN Broken_CopiesStringToEbp
  mov ebp, edx
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_CopiesStringToEbp

/* Returns with the stack pointer 16 bytes lower than it should be. */
BROKEN Broken_MovesEsp
  pop ecx
  lea esp, [esp - 16]
  push ecx
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_MovesEsp

/* Leaves the direction flag set. */
BROKEN Broken_SetsDirectionFlag
  std
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_SetsDirectionFlag

/* Reads address 0. */
BROKEN Broken_ReadsNull
  mov eax, [0]
  ret
END_BROKEN Broken_ReadsNull

/* Pushes two registers (without describing them anywhere), then faults. */
BROKEN Broken_PushesThenFaults
  push ebx
  push esi
  mov eax, [0]
  pop esi
  pop ebx
  ret
END_BROKEN Broken_PushesThenFaults

/* Returns to a wild address. */
BROKEN Broken_ReturnsToWildAddress
  push 0x1000
  ret
END_BROKEN Broken_ReturnsToWildAddress

/* Wrecks the stack pointer, then returns through it. */
BROKEN Broken_WrecksEsp
  xor esp, esp
  ret
END_BROKEN Broken_WrecksEsp

/* Wrecks the frame pointer, then reads through it. */
BROKEN Broken_WrecksEbpThenFaults
  xor ebp, ebp
  mov eax, [ebp + 8]
  ret
END_BROKEN Broken_WrecksEbpThenFaults

/* An instruction that does not exist. */
BROKEN Broken_IllegalInstruction
  ud2
  ret
END_BROKEN Broken_IllegalInstruction

/* Never returns. */
BROKEN Broken_LoopsForever
.Lforever:
  jmp .Lforever
END_BROKEN Broken_LoopsForever


/* --- candidates that leave the tool's state changed, or write where they
 * may only read. Each computes the right answer first. ------------------ */

  .data
  .balign 4
calls_until_ebx: .long 1000
calls_until_esi: .long 1000
  .text

/* Returns with EBX one higher on every thousandth call, right otherwise. */
BROKEN Broken_EbxOnceInAThousand
  dec dword ptr [calls_until_ebx]
  jnz 1f
  mov dword ptr [calls_until_ebx], 1000
  inc ebx
1:
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_EbxOnceInAThousand

/* Copies its string argument into ESI on every thousandth call, right
 * otherwise: the checked calls before a string is timed pass, and only the
 * timed loop's own check can see it. */
BROKEN Broken_StringToEsiOnceInAThousand
  dec dword ptr [calls_until_esi]
  jnz 1f
  mov dword ptr [calls_until_esi], 1000
  mov esi, edx
1:
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_StringToEsiOnceInAThousand

/* Lowers the length field of a non-empty string by one. */
BROKEN Broken_WritesLengthField
  RIGHT_ANSWER
  test edx, edx
  jz 1f
  cmp dword ptr [edx - 4], 0
  je 1f
  dec dword ptr [edx - 4]
1:
  ret
END_BROKEN Broken_WritesLengthField

/* Flips a bit of the first character. */
BROKEN Broken_WritesCharacter
  RIGHT_ANSWER
  test edx, edx
  jz 1f
  xor byte ptr [edx], 0x20
1:
  ret
END_BROKEN Broken_WritesCharacter

/* Unmasks the x87 precision exception (and zero divide, where masked). */
BROKEN Broken_UnmasksX87Exception
  sub esp, 4
  fnstcw [esp]
  and word ptr [esp], 0xFFDB
  fldcw [esp]
  add esp, 4
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_UnmasksX87Exception

/* Unmasks every SSE exception. */
BROKEN Broken_UnmasksMxcsr
  sub esp, 4
  stmxcsr [esp]
  and dword ptr [esp], ~0x1F80
  ldmxcsr [esp]
  add esp, 4
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_UnmasksMxcsr

/* Sets the alignment-check flag. */
BROKEN Broken_SetsAlignmentCheck
  pushfd
  or dword ptr [esp], 0x40000
  popfd
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_SetsAlignmentCheck

/* Sets the trap flag: the next instruction traps. */
BROKEN Broken_SetsTrapFlag
  pushfd
  or dword ptr [esp], 0x100
  popfd
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_SetsTrapFlag

/* A breakpoint. */
BROKEN Broken_Breakpoint
  int3
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_Breakpoint

/* Loads DS's selector into GS. */
BROKEN Broken_ChangesGs
  mov ecx, ds
  mov gs, ecx
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_ChangesGs

  .data
  .balign 4
segv_set: .long 0x400, 0          /* SIGSEGV is signal 11: bit 10 */
default_action: .long 0, 0, 0, 0, 0   /* SIG_DFL, no flags, no restorer, empty mask */
  .text

/* Blocks SIGSEGV (rt_sigprocmask by int 0x80). */
BROKEN Broken_BlocksSigsegv
  push ebx
  push esi
  push eax
  push edx
  mov eax, 175
  xor ebx, ebx                    /* SIG_BLOCK */
  mov ecx, offset segv_set
  xor edx, edx
  mov esi, 8
  int 0x80
  pop edx
  pop eax
  pop esi
  pop ebx
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_BlocksSigsegv

/* Puts SIGSEGV back to its default action (rt_sigaction by int 0x80). */
BROKEN Broken_ResetsSigsegvHandler
  push ebx
  push esi
  push eax
  push edx
  mov eax, 174
  mov ebx, 11
  mov ecx, offset default_action
  xor edx, edx
  mov esi, 8
  int 0x80
  pop edx
  pop eax
  pop esi
  pop ebx
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_ResetsSigsegvHandler

/* A 32-byte local buffer written 36 bytes too far: over its return address
 * and 32 bytes of its caller's stack, then returns through the wreck. */
BROKEN Broken_OverrunsBufferUpwards
  push edi
  sub esp, 32
  mov edi, esp
  mov ecx, 32 + 36
.Lfill_overrun:
  mov byte ptr [edi], 0x41
  inc edi
  dec ecx
  jnz .Lfill_overrun
  add esp, 32
  pop edi
  ret
END_BROKEN Broken_OverrunsBufferUpwards

/* Writes [ESP+16, ESP+32) at entry, its caller's stack, and returns right. */
BROKEN Broken_WritesCallersStack
  mov dword ptr [esp + 16], 0x5A5A5A5A
  mov dword ptr [esp + 20], 0x5A5A5A5A
  mov dword ptr [esp + 24], 0x5A5A5A5A
  mov dword ptr [esp + 28], 0x5A5A5A5A
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_WritesCallersStack

/* Sends its own thread `signal` (getpid, gettid, then tgkill, by int 0x80),
 * as abort() and a filtered system call do. */
.macro SENDS_ITSELF signal
  push ebx
  push esi
  push eax
  push edx
  mov eax, 20                     /* getpid */
  int 0x80
  mov esi, eax
  mov eax, 224                    /* gettid */
  int 0x80
  mov ecx, eax
  mov ebx, esi
  mov edx, \signal
  mov eax, 270                    /* tgkill */
  int 0x80
  pop edx
  pop eax
  pop esi
  pop ebx
.endm

BROKEN Broken_Aborts
  SENDS_ITSELF 6
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_Aborts

BROKEN Broken_RaisesSigsys
  SENDS_ITSELF 31
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_RaisesSigsys

/* --- for the register and MMX-state check: what it must fail, and what
 * touches the registers and units it covers yet keeps the contract. ------ */

/* Touches an MMX register and returns without EMMS. */
BROKEN Broken_LeavesMmxState
  movd mm0, eax
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_LeavesMmxState

/* Changes EDI and leaves the MMX state set. */
BROKEN Broken_ChangesEdiLeavesMmx
  not edi
  movd mm1, eax
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_ChangesEdiLeavesMmx

/* Leave six or seven values of their own on the x87 stack: the MMX-state
 * check notices seven, not six (its own sequence needs two registers). */
BROKEN Broken_LeavesSixX87Values
  .rept 6
  fldz
  .endr
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_LeavesSixX87Values

BROKEN Broken_LeavesSevenX87Values
  .rept 7
  fldz
  .endr
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Broken_LeavesSevenX87Values

/* Saves and restores EBX, ESI and EDI around its own use of them. */
BROKEN Careful_RestoresEbxEdiEsi
  push ebx
  push esi
  push edi
  not ebx
  not esi
  not edi
  pop edi
  pop esi
  pop ebx
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Careful_RestoresEbxEdiEsi

/* Touches an MMX register and executes EMMS. */
BROKEN Careful_MmxWithEmms
  movd mm0, eax
  emms
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Careful_MmxWithEmms

/* Uses XMM registers only. */
BROKEN Careful_XmmOnly
  movd xmm0, eax
  pxor xmm1, xmm0
  RIGHT_ANSWER_AND_RETURN
END_BROKEN Careful_XmmOnly

  .section .note.GNU-stack, "", @progbits
