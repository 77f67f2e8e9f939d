/* The machine-level half of the register and MMX-state check.
 *
 * Both routines carry CFI for every change of the stack pointer: a processor
 * fault inside the candidate, or the x87 fault the sequence provokes, is
 * thrown as a C++ exception straight from the faulting instruction and has to
 * unwind through them. */
  .intel_syntax noprefix

  .section .rodata
  .balign 16
x87_two:   .quad 0x8000000000000000   /* 2.0 as an 80-bit extended value */
           .word 0x4000
           .balign 16
x87_three: .quad 0xC000000000000000   /* 3.0 */
           .word 0x4000
           .balign 4
x87_six:   .long 0x40C00000           /* 6.0 as a 32-bit float */

  .text

/* int32_t CallKeepsEbxEdiEsi(CharPosFunction candidate, uint32_t chr,
 *                            const char* str)
 *
 * Keeps EBX, ESI and EDI as found, calls the candidate with chr in EAX and
 * str in EDX, and compares the three registers right after the return. The
 * saved copies then restore the caller's values, so a candidate that breaks
 * its contract cannot break this program's code as well. */
  .set SAVED_EBX, 0
  .set SAVED_ESI, 4
  .set SAVED_EDI, 8
  .set LOCALS, 12
  /* return address + four pushes + locals */
  .set ARG_CANDIDATE, 4 + 16 + LOCALS
  .set ARG_CHR, ARG_CANDIDATE + 4
  .set ARG_STR, ARG_CANDIDATE + 8

  .globl CallKeepsEbxEdiEsi
  .type CallKeepsEbxEdiEsi, @function
  .balign 16
CallKeepsEbxEdiEsi:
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
  /* Twelve bytes of locals also put the stack back on a 16-byte boundary for
   * the call, as compiled candidates expect. */
  sub esp, LOCALS
  .cfi_adjust_cfa_offset LOCALS
  mov [esp + SAVED_EBX], ebx
  mov [esp + SAVED_ESI], esi
  mov [esp + SAVED_EDI], edi
  mov ecx, [esp + ARG_CANDIDATE]
  mov eax, [esp + ARG_CHR]
  mov edx, [esp + ARG_STR]
  call ecx
  /* Nothing runs between the return and the comparison. */
  xor eax, eax
  cmp ebx, [esp + SAVED_EBX]
  jne 1f
  cmp esi, [esp + SAVED_ESI]
  jne 1f
  cmp edi, [esp + SAVED_EDI]
  jne 1f
  mov eax, 1
1:
  cld
  add esp, LOCALS
  .cfi_adjust_cfa_offset -LOCALS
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
  .size CallKeepsEbxEdiEsi, . - CallKeepsEbxEdiEsi

/* void RunX87Sequence(void)
 *
 * Two loads, a multiplication, a store with pop, a load and a compare with
 * pop: the stack depth goes 1, 2, 1, 0, 1, 0. After MMX code without EMMS all
 * eight registers are tagged in use, the first load overflows the stack and
 * the unmasked invalid-operation exception is raised at the next x87
 * instruction. The closing FWAIT makes sure nothing stays pending past the
 * return. */
  .globl RunX87Sequence
  .type RunX87Sequence, @function
  .balign 16
RunX87Sequence:
  .cfi_startproc
  sub esp, 12                  /* the 80-bit temporary */
  .cfi_adjust_cfa_offset 12
  fld tbyte ptr [x87_two]
  fld tbyte ptr [x87_three]
  fmulp st(1), st
  fstp tbyte ptr [esp]
  fld tbyte ptr [esp]
  fcomp dword ptr [x87_six]
  fwait
  add esp, 12
  .cfi_adjust_cfa_offset -12
  ret
  .cfi_endproc
  .size RunX87Sequence, . - RunX87Sequence

  .section .note.GNU-stack, "", @progbits
