/* The right answer of a test routine written in assembly, for the ones that
 * must be right apart from the one thing they break: a plain scan of the
 * counted string at EDX for the character in AL (bits 8-31 of EAX ignored),
 * using EAX, ECX and EDX only. Included by .S files (intel syntax). */
#pragma once

/* The position into EAX (0 when absent, for a null or empty string); falls
 * through to what follows. */
.macro RIGHT_ANSWER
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
  jmp .Ldone_\@
.Lnone_\@:
  xor eax, eax
.Ldone_\@:
.endm

/* The same, then returns. */
.macro RIGHT_ANSWER_AND_RETURN
  RIGHT_ANSWER
  ret
.endm
