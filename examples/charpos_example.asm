; A CharPos candidate in NASM: a starting point for your own.
;
;   in:  AL  = the character (bits 8-31 of EAX are junk: use AL only)
;        EDX = the counted string P (null for the empty string);
;              the length is the dword at [P - 4]
;   out: EAX = 1-based position of the first occurrence, or 0
;   may change: EAX, ECX, EDX, the flags, the XMM registers (keep MXCSR's
;               control bits) and MMX registers (then EMMS before returning)
;   must keep:  EBX, ESI, EDI, EBP, ESP and the direction flag
;
; The string may be read from its length field through the sixth byte after
; the terminating zero, nothing beyond. This one scans byte by byte with ECX
; as the index, so it needs no register that must be kept.
;
; Build:  nasm -f elf32 -o charpos_example_nasm.o charpos_example.asm
;         gcc -m32 -shared -o libexample_nasm.so charpos_example_nasm.o

        bits    32
        section .text

        global  CharPos_Example_Nasm_1:function (CharPos_Example_Nasm_1.end - CharPos_Example_Nasm_1)
        align   16
CharPos_Example_Nasm_1:
        test    edx, edx                ; the empty string is the null pointer
        jz      .none
        cmp     dword [edx - 4], 0      ; the length
        jle     .none
        xor     ecx, ecx                ; index of the character looked at
.loop:
        cmp     al, [edx + ecx]
        je      .found
        inc     ecx
        cmp     ecx, [edx - 4]
        jl      .loop
.none:
        xor     eax, eax
        ret
.found:
        lea     eax, [ecx + 1]          ; 1-based position
        ret
.end:

; No executable stack: without this section the linker asks for one, and
; current systems refuse to load such a library.
        section .note.GNU-stack noalloc noexec nowrite progbits
