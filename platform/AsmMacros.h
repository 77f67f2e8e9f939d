/* The building blocks every assembly routine of the tool is written with, so
 * that entry, end, saved registers and their unwind rules read the same in
 * every .S file. Include from a .S file (intel syntax).
 *
 * Register pushes and pops go through these macros, which keep the CFA
 * offset and the saved-register rules right at every instruction: a
 * debugger, a profiler and the unwinder then see a correct frame anywhere
 * inside a routine. Labels
 * inside macros are named `.Lwhat_\@`, so each expansion gets its own and no
 * number means one thing in one file and another in the next. */
#ifndef CHARPOS_ASM_MACROS_H
#define CHARPOS_ASM_MACROS_H

/* Object-format differences, so that one source assembles for both the ELF
 * (Linux) and the PE/COFF (32-bit Windows) build:
 *   C_SYMBOL(name)   the assembler name of a C symbol: Windows' 32-bit C
 *                    names carry a leading underscore;
 *   RODATA_SECTION   read-only data;
 *   RODATA_PUSH, SECTION_POP   read-only data in the middle of a routine, and
 *                    back (COFF has no section stack: back to .text);
 *   ASM_FILE_END     what ends every .S file (on Linux: no executable stack).
 * On Windows, ASM_ROUTINE_BEGIN and ASM_ROUTINE_END put in the underscore
 * themselves, so routines are named as C++ declares them. */
#ifdef _WIN32
#define C_SYMBOL(name) _##name
#define RODATA_SECTION_NAME .rdata, "dr"
#define RODATA_PUSH .section RODATA_SECTION_NAME
#define SECTION_POP .text
#define ASM_FILE_END
#else
#define C_SYMBOL(name) name
#define RODATA_SECTION_NAME .rodata
#define RODATA_PUSH .pushsection RODATA_SECTION_NAME
#define SECTION_POP .popsection
#define ASM_FILE_END .section .note.GNU-stack, "", @progbits
#endif
#define RODATA_SECTION .section RODATA_SECTION_NAME

/* Starts a global function `name` in .text on a 16-byte boundary followed by
 * `offset` no-op bytes, so that its entry lies at `offset` modulo 16. */
.macro ASM_ROUTINE_BEGIN name, offset=0
  .text
  .balign 16
  /* .skip warns about a zero count, so offset 0 emits nothing. */
  .if \offset
  .skip \offset, 0x90
  .endif
#ifdef _WIN32
  .globl _\name
  .def _\name
  .scl 2
  .type 32
  .endef
_\name:
#else
  .globl \name
  .type \name, @function
\name:
#endif
  .cfi_startproc
.endm

/* Ends the function that ASM_ROUTINE_BEGIN started. */
.macro ASM_ROUTINE_END name
  .cfi_endproc
#ifndef _WIN32
  .size \name, . - \name
#endif
.endm

/* Saves registers the caller expects back, in the order given, each with the
 * rule that tells the unwinder where it now lives. */
.macro SAVE_REGS regs:vararg
  .irp reg, \regs
  push \reg
  .cfi_adjust_cfa_offset 4
  .cfi_rel_offset \reg, 0
  .endr
.endm

/* Pops saved registers in the order given (the reverse of SAVE_REGS), each
 * back under the caller's rule. */
.macro RESTORE_REGS regs:vararg
  .irp reg, \regs
  pop \reg
  .cfi_adjust_cfa_offset -4
  .cfi_restore \reg
  .endr
.endm

/* A return from the middle of a routine: restores, returns, and puts the
 * unwind state back to what it was before, since more code of the same
 * frame follows. */
.macro RETURN_RESTORING regs:vararg
  .cfi_remember_state
  RESTORE_REGS \regs
  ret
  .cfi_restore_state
.endm

/* Pushes and pops a value kept on the stack (not a saved register): only the
 * CFA moves. */
.macro PUSH_VALUE reg
  push \reg
  .cfi_adjust_cfa_offset 4
.endm

.macro POP_VALUE reg
  pop \reg
  .cfi_adjust_cfa_offset -4
.endm

#endif
