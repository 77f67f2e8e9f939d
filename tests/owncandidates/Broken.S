/* Candidates that break the contract one way each, built into a shared
 * object of their own, as a user's faulty code would arrive. Each one gives
 * the right answer when its fault does not show. */
#include "tests/support/RightAnswerAsm.h"

        .intel_syntax noprefix
        .text

.macro EMPTY_IS_ZERO
        test    edx, edx
        jz      9f
        cmp     dword ptr [edx - 4], 0
        jg      8f
9:
        xor     eax, eax
        ret
8:
.endm

.macro CANDIDATE name
        .globl  \name
        .type   \name, @function
        .balign 16
\name:
.endm

/* Peeks at the byte right after the six it may read past the zero. */
CANDIDATE CharPos_Broken_ReadsPastAllowance
        EMPTY_IS_ZERO
        mov     ecx, [edx - 4]
        movzx   ecx, byte ptr [edx + ecx + 7]
        RIGHT_ANSWER_AND_RETURN

/* Uses ESI as a scratch register and leaves it changed. */
CANDIDATE CharPos_Broken_ChangesEsi
        EMPTY_IS_ZERO
        mov     esi, edx
        RIGHT_ANSWER_AND_RETURN

/* Keeps the character in an MMX register and returns without EMMS. */
CANDIDATE CharPos_Broken_SkipsEmms
        movd    mm0, eax
        movd    eax, mm0
        EMPTY_IS_ZERO
        RIGHT_ANSWER_AND_RETURN

/* Never returns. */
CANDIDATE CharPos_Broken_LoopsForever
1:
        jmp     1b

        .section .note.GNU-stack, "", @progbits
