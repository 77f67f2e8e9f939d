/* The same mistakes in assembly, the way the example is written. */
        .intel_syntax noprefix
        .text

.macro ROUTINE name
        .globl  \name
        .type   \name, @function
        .balign 16
\name:
.endm

/* Counts from 0: the first character gives 0, the same as absent. */
ROUTINE CharPos_MistakeAsm_ZeroBased
        test    edx, edx
        jz      2f
        mov     ecx, [edx - 4]
        test    ecx, ecx
        jle     2f
        push    ebx
        lea     ebx, [edx + ecx]
        mov     ecx, edx
1:
        cmp     al, [edx]
        je      3f
        inc     edx
        cmp     edx, ebx
        jne     1b
        pop     ebx
2:
        xor     eax, eax
        ret
3:
        mov     eax, edx
        sub     eax, ecx                /* the mistake: no +1 */
        pop     ebx
        ret

/* Widens each byte to 32 bits and compares it with all of EAX. */
ROUTINE CharPos_MistakeAsm_FullEax
        test    edx, edx
        jz      2f
        push    ebx
        mov     ecx, [edx - 4]
        test    ecx, ecx
        jle     4f
        push    esi
        xor     esi, esi
1:
        movzx   ebx, byte ptr [edx + esi]
        cmp     ebx, eax                /* the mistake: EAX, not AL */
        je      3f
        inc     esi
        cmp     esi, ecx
        jne     1b
        pop     esi
4:
        pop     ebx
2:
        xor     eax, eax
        ret
3:
        lea     eax, [esi + 1]
        pop     esi
        pop     ebx
        ret

/* Takes the string from EAX and the character from DL: the parameters
 * swapped. */
ROUTINE CharPos_MistakeAsm_Swapped
        xchg    eax, edx
        test    edx, edx
        jz      2f
        mov     ecx, [edx - 4]
        test    ecx, ecx
        jle     2f
        push    ebx
        xor     ebx, ebx
1:
        cmp     al, [edx + ebx]
        je      3f
        inc     ebx
        cmp     ebx, ecx
        jne     1b
        pop     ebx
2:
        xor     eax, eax
        ret
3:
        lea     eax, [ebx + 1]
        pop     ebx
        ret

        .section .note.GNU-stack, "", @progbits
