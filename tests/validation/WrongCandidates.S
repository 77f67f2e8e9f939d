/* Candidates that break the calling contract in one way each, for the
 * register and MMX-state check and the drivers' fault handling. Apart from
 * the break they compute the right answer with a plain scan that uses EAX,
 * ECX and EDX only. */
  .intel_syntax noprefix
  .text

/* The right answer for AL in the counted string at EDX, into EAX. */
.macro CORRECT_SCAN
  test edx, edx
  jz 9f
  xor ecx, ecx
1:
  cmp ecx, [edx - 4]
  jge 9f
  cmp al, [edx + ecx]
  je 2f
  inc ecx
  jmp 1b
2:
  lea eax, [ecx + 1]
  ret
9:
  xor eax, eax
  ret
.endm

.macro FIXTURE name
  .globl \name
  .type \name, @function
  .balign 16
\name:
  .cfi_startproc
.endm

.macro END_FIXTURE name
  .cfi_endproc
  .size \name, . - \name
.endm

/* Uses ESI as scratch and does not restore it. */
FIXTURE Fixture_ChangesEsi
  not esi
  CORRECT_SCAN
END_FIXTURE Fixture_ChangesEsi

/* Saves and restores EBX, ESI and EDI around its own use of them. */
FIXTURE Fixture_RestoresEbxEdiEsi
  push ebx
  .cfi_adjust_cfa_offset 4
  push esi
  .cfi_adjust_cfa_offset 4
  push edi
  .cfi_adjust_cfa_offset 4
  not ebx
  not esi
  not edi
  pop edi
  .cfi_adjust_cfa_offset -4
  pop esi
  .cfi_adjust_cfa_offset -4
  pop ebx
  .cfi_adjust_cfa_offset -4
  CORRECT_SCAN
END_FIXTURE Fixture_RestoresEbxEdiEsi

/* Touches an MMX register and returns without EMMS. */
FIXTURE Fixture_LeavesMmxState
  movd mm0, eax
  CORRECT_SCAN
END_FIXTURE Fixture_LeavesMmxState

/* Touches an MMX register and executes EMMS. */
FIXTURE Fixture_MmxWithEmms
  movd mm0, eax
  emms
  CORRECT_SCAN
END_FIXTURE Fixture_MmxWithEmms

/* Uses XMM registers only. */
FIXTURE Fixture_XmmOnly
  movd xmm0, eax
  pxor xmm1, xmm0
  CORRECT_SCAN
END_FIXTURE Fixture_XmmOnly

/* Changes EDI and leaves the MMX state set. */
FIXTURE Fixture_ChangesEdiLeavesMmx
  not edi
  movd mm1, eax
  CORRECT_SCAN
END_FIXTURE Fixture_ChangesEdiLeavesMmx

/* Changes EBX only. */
FIXTURE Fixture_ChangesEbx
  inc ebx
  CORRECT_SCAN
END_FIXTURE Fixture_ChangesEbx

/* Leave six, seven or eight values of their own on the x87 stack. */
FIXTURE Fixture_LeavesSixX87Values
  .rept 6
  fldz
  .endr
  CORRECT_SCAN
END_FIXTURE Fixture_LeavesSixX87Values

FIXTURE Fixture_LeavesSevenX87Values
  .rept 7
  fldz
  .endr
  CORRECT_SCAN
END_FIXTURE Fixture_LeavesSevenX87Values

/* Reads through a null pointer. */
FIXTURE Fixture_ReadsNull
  xor ecx, ecx
  mov eax, [ecx]
  ret
END_FIXTURE Fixture_ReadsNull

/* Executes an undefined instruction (like an SSE2 candidate without SSE2). */
FIXTURE Fixture_IllegalInstruction
  ud2
  ret
END_FIXTURE Fixture_IllegalInstruction

  .section .note.GNU-stack, "", @progbits
