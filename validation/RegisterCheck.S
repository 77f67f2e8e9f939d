/* The x87 sequence of the MMX-state check. It runs through the guarded call
 * thunk, whose recovery needs nothing of it; the CFI is there for debuggers. */
#include "platform/AsmMacros.h"

  .intel_syntax noprefix

  RODATA_SECTION
  .balign 16
x87_two:   .quad 0x8000000000000000   /* 2.0 as an 80-bit extended value */
           .word 0x4000
           .balign 16
x87_three: .quad 0xC000000000000000   /* 3.0 */
           .word 0x4000
           .balign 4
x87_six:   .long 0x40C00000           /* 6.0 as a 32-bit float */

  .text

/* void RunX87Sequence(void)
 *
 * Two loads, a multiplication, a store with pop, a load and a compare with
 * pop: the stack depth goes 1, 2, 1, 0, 1, 0. After MMX code without EMMS all
 * eight registers are tagged in use, the first load overflows the stack and
 * the unmasked invalid-operation exception is raised at the next x87
 * instruction. The closing FWAIT makes sure nothing stays pending past the
 * return. */
  ASM_ROUTINE_BEGIN RunX87Sequence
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
  ASM_ROUTINE_END RunX87Sequence

  ASM_FILE_END
