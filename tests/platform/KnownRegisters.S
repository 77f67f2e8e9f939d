/* uint32_t CallGuardedWithKnownRegisters(const void* code, uint32_t eax,
 *                                        const char* edx, uint32_t out[5])
 *
 * Loads known values into EBX, ESI, EDI and EBP, makes one guarded call of
 * `code`, and stores what the four registers and the direction flag hold
 * afterwards in out[0..4] (EBX, ESI, EDI, EBP, EFLAGS.DF). Returns EAX.
 *
 * uint32_t CallGuardedHoldingTheString(...): the same, with the string (EDX)
 * itself in all four registers, as a caller that keeps it there would. */
  .intel_syntax noprefix
  .text

.macro CALL_GUARDED_WITH name, in_ebx, in_esi, in_edi, in_ebp
  .globl \name
  .type \name, @function
  .balign 16
\name:
  .cfi_startproc
  push ebp
  .cfi_adjust_cfa_offset 4
  .cfi_rel_offset ebp, 0
  push ebx
  .cfi_adjust_cfa_offset 4
  .cfi_rel_offset ebx, 0
  push esi
  .cfi_adjust_cfa_offset 4
  .cfi_rel_offset esi, 0
  push edi
  .cfi_adjust_cfa_offset 4
  .cfi_rel_offset edi, 0
  /* return address + four pushes */
  .set ARG_CODE, 20
  .set ARG_EAX, 24
  .set ARG_EDX, 28
  .set ARG_OUT, 32
  mov ecx, [esp + ARG_CODE]
  mov eax, [esp + ARG_EAX]
  mov edx, [esp + ARG_EDX]
  mov ebx, \in_ebx
  mov esi, \in_esi
  mov edi, \in_edi
  mov ebp, \in_ebp
  sub esp, 12                 /* the call on a 16-byte boundary */
  .cfi_adjust_cfa_offset 12
  call CallGuarded
  add esp, 12
  .cfi_adjust_cfa_offset -12
  mov ecx, [esp + ARG_OUT]
  mov [ecx], ebx
  mov [ecx + 4], esi
  mov [ecx + 8], edi
  mov [ecx + 12], ebp
  pushfd
  .cfi_adjust_cfa_offset 4
  pop edx
  .cfi_adjust_cfa_offset -4
  shr edx, 10
  and edx, 1
  mov [ecx + 16], edx
  pop edi
  .cfi_adjust_cfa_offset -4
  .cfi_restore edi
  pop esi
  .cfi_adjust_cfa_offset -4
  .cfi_restore esi
  pop ebx
  .cfi_adjust_cfa_offset -4
  .cfi_restore ebx
  pop ebp
  .cfi_adjust_cfa_offset -4
  .cfi_restore ebp
  ret
  .cfi_endproc
  .size \name, . - \name

.endm

CALL_GUARDED_WITH CallGuardedWithKnownRegisters, 0x1B1B1B1B, 0x5E5E5E5E, 0xD1D1D1D1, 0xB9B9B9B9
CALL_GUARDED_WITH CallGuardedHoldingTheString, edx, edx, edx, edx

  .section .note.GNU-stack, "", @progbits
