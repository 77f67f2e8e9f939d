/* Candidates that break the calling contract the way new code does, one break
 * each. None carries any CFI on purpose: recovery from their faults must not
 * depend on unwind information. Where they return, they return the right
 * answer (a plain scan using EAX, ECX and EDX only), so that only the break
 * itself can make them fail. */
  .intel_syntax noprefix
  .text

/* The right answer for AL in the counted string at EDX, into EAX; returns. */
.macro RIGHT_ANSWER_AND_RETURN
  test edx, edx
  jz .Lnone_\@
  xor ecx, ecx
.Lnext_\@:
  cmp ecx, [edx - 4]
  jge .Lnone_\@
  cmp al, [edx + ecx]
  je .Lfound_\@
  inc ecx
  jmp .Lnext_\@
.Lfound_\@:
  lea eax, [ecx + 1]
  ret
.Lnone_\@:
  xor eax, eax
  ret
.endm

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

  .section .note.GNU-stack, "", @progbits
