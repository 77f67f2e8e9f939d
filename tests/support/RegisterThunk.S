/* Calls a candidate with known values in the registers it must preserve and
 * records them, the stack pointer, EFLAGS and the x87 environment afterwards.
 *
 *   int32_t CallWithKnownRegisters(CharPosFunction f, uint32_t eax,
 *                                  const char* edx, RegisterSnapshot* out);
 *
 * The snapshot (see CandidateHarness.h) holds, in order: ebx, esi, edi, ebp,
 * esp delta, eflags, x87 tag word, x87 status word. Not re-entrant: tests
 * call it from one thread. */
  .intel_syntax noprefix

  .set KNOWN_EBX, 0x1B1B1B1B
  .set KNOWN_ESI, 0x5E5E5E5E
  .set KNOWN_EDI, 0xD1D1D1D1
  .set KNOWN_EBP, 0xB9B9B9B9

  .bss
  .balign 16
saved_esp:   .skip 4
after_ebx:   .skip 4
after_esi:   .skip 4
after_edi:   .skip 4
after_ebp:   .skip 4
after_esp:   .skip 4
after_flags: .skip 4
fpu_env:     .skip 28
control:     .skip 4

  .text
  .globl CallWithKnownRegisters
  .type CallWithKnownRegisters, @function
CallWithKnownRegisters:
  push ebp
  push ebx
  push esi
  push edi
  mov ecx, [esp + 20]
  mov eax, [esp + 24]
  mov edx, [esp + 28]
  mov [saved_esp], esp
  /* Start from an empty x87 stack, so that what the tag word shows afterwards
   * is this call's doing and not an earlier candidate's. */
  fnstcw [control]
  fninit
  fldcw [control]
  mov ebx, KNOWN_EBX
  mov esi, KNOWN_ESI
  mov edi, KNOWN_EDI
  mov ebp, KNOWN_EBP
  cld
  call ecx
  mov [after_ebx], ebx
  mov [after_esi], esi
  mov [after_edi], edi
  mov [after_ebp], ebp
  mov [after_esp], esp
  mov esp, [saved_esp]
  pushfd
  pop ecx
  mov [after_flags], ecx
  /* fnstenv masks all x87 exceptions; fldenv puts the environment back. */
  fnstenv [fpu_env]
  fldenv [fpu_env]
  mov ecx, [esp + 32]
  mov edx, [after_ebx]
  mov [ecx + 0], edx
  mov edx, [after_esi]
  mov [ecx + 4], edx
  mov edx, [after_edi]
  mov [ecx + 8], edx
  mov edx, [after_ebp]
  mov [ecx + 12], edx
  mov edx, [after_esp]
  sub edx, [saved_esp]
  mov [ecx + 16], edx
  mov edx, [after_flags]
  mov [ecx + 20], edx
  movzx edx, word ptr [fpu_env + 8]
  mov [ecx + 24], edx
  movzx edx, word ptr [fpu_env + 4]
  mov [ecx + 28], edx
  pop edi
  pop esi
  pop ebx
  pop ebp
  ret
  .size CallWithKnownRegisters, . - CallWithKnownRegisters

  .section .note.GNU-stack, "", @progbits
