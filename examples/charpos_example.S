/* A CharPos candidate in assembly: a starting point for your own.
 *
 *   in:  AL  = the character (bits 8-31 of EAX are junk: use AL only)
 *        EDX = the counted string P (null for the empty string);
 *              the length is the dword at [P - 4]
 *   out: EAX = 1-based position of the first occurrence, or 0
 *   may change: EAX, ECX, EDX, the flags, MMX and XMM registers (after MMX,
 *               execute EMMS before returning)
 *   must keep:  EBX, ESI, EDI, EBP, ESP and the direction flag
 *
 * The string may be read from its length field through the sixth byte after
 * the terminating zero, nothing beyond. This one scans byte by byte with EBX
 * as the end pointer, so it saves and restores EBX (the CFI lines keep
 * debuggers and profilers able to walk the stack through it). */
        .intel_syntax noprefix
        .text
        .globl  CharPos_Example_Asm_1
        .type   CharPos_Example_Asm_1, @function
        .balign 16
CharPos_Example_Asm_1:
        .cfi_startproc
        test    edx, edx                /* the empty string is the null pointer */
        jz      .Lnone
        mov     ecx, [edx - 4]          /* the length */
        test    ecx, ecx
        jle     .Lnone
        push    ebx
        .cfi_adjust_cfa_offset 4
        .cfi_rel_offset ebx, 0
        lea     ebx, [edx + ecx]        /* one past the last character */
        mov     ecx, edx                /* remember P for the position */
.Lloop:
        cmp     al, [edx]
        je      .Lfound
        inc     edx
        cmp     edx, ebx
        jne     .Lloop
        pop     ebx
        .cfi_adjust_cfa_offset -4
        .cfi_restore ebx
.Lnone:
        xor     eax, eax
        ret
.Lfound:
        .cfi_adjust_cfa_offset 4
        .cfi_rel_offset ebx, 0
        lea     eax, [edx + 1]
        sub     eax, ecx                /* 1-based position */
        pop     ebx
        .cfi_adjust_cfa_offset -4
        .cfi_restore ebx
        ret
        .cfi_endproc
        .size   CharPos_Example_Asm_1, . - CharPos_Example_Asm_1

/* No executable stack: without this note the linker asks for one, and
 * current systems refuse to load such a library. */
        .section .note.GNU-stack, "", @progbits
