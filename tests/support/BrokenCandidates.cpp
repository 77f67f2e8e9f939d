/*
 * Two tables tie each contract-breaking routine to what the tool must report about it, so that
 * different tests share one set of expectations. The first covers routines that fail on a single
 * call, with the broken-contract bits and the message of one validation. The second covers those
 * whose fault is rarer or lies outside the registers, with one expected text for each of three
 * commands. Both are handed out by reference and live until the program ends. A change in the
 * tool's wording has to be followed here.
 */
#include "tests/support/BrokenCandidates.h"

const std::vector<BrokenCandidate>& BrokenCandidates() {
  // Built on the first call and shared afterwards. EBX, EDI and ESI share one message, so the
  // Break bit is what tells them apart, while EBP, ESP and the direction flag have their own. Rows
  // that do not return have 0 for the bits. Their address follows from the fault: with EBP at 0,
  // reading [ebp+8] faults at 00000008. The endless loop's text names 1 s, so it matches only when
  // the watchdog limit is set to one second.
  static const std::vector<BrokenCandidate> table = {
      {"inc ebx", Broken_IncrementsEbx, BreakEbx, "EBX, EDI or ESI register not preserved", true},
      {"not ebx", Broken_InvertsEbx, BreakEbx, "EBX, EDI or ESI register not preserved", true},
      {"inc esi", Broken_IncrementsEsi, BreakEsi, "EBX, EDI or ESI register not preserved", true},
      {"xor esi, esi", Broken_ClearsEsi, BreakEsi, "EBX, EDI or ESI register not preserved", true},
      {"not edi", Broken_InvertsEdi, BreakEdi, "EBX, EDI or ESI register not preserved", true},
      {"not ebp", Broken_InvertsEbp, BreakEbp, "EBP register not preserved", true},
      {"mov ebx, edx", Broken_CopiesStringToEbx, BreakEbx, "EBX, EDI or ESI register not preserved", true},
      {"mov esi, edx", Broken_CopiesStringToEsi, BreakEsi, "EBX, EDI or ESI register not preserved", true},
      {"mov edi, edx", Broken_CopiesStringToEdi, BreakEdi, "EBX, EDI or ESI register not preserved", true},
      {"mov ebp, edx", Broken_CopiesStringToEbp, BreakEbp, "EBP register not preserved", true},
      {"moves esp", Broken_MovesEsp, BreakEsp, "ESP register not preserved", true},
      {"std", Broken_SetsDirectionFlag, BreakDirectionFlag, "Direction flag not preserved", true},
      {"reads address 0", Broken_ReadsNull, 0, "Access violation at address 00000000", false},
      {"pushes, then faults", Broken_PushesThenFaults, 0, "Access violation at address 00000000", false},
      {"returns to 0x1000", Broken_ReturnsToWildAddress, 0, "Access violation at address 00001000", false},
      {"esp := 0, ret", Broken_WrecksEsp, 0, "Access violation at address 00000000", false},
      {"ebp := 0, reads [ebp+8]", Broken_WrecksEbpThenFaults, 0, "Access violation at address 00000008", false},
      {"ud2", Broken_IllegalInstruction, 0, "Privileged or illegal instruction", false},
      {"endless loop", Broken_LoopsForever, 0, "Candidate did not return within 1 s", false},
  };
  return table;
}

const std::vector<MisbehavingCandidate>& MisbehavingCandidates() {
  // The three texts are, in order, for validation, the strict check and the timing run. They
  // differ in more than capitals: a write to the input string is named as such by the first two,
  // but shows as an access violation in the timing run. Texts such as "(AC)" or "GS changed from"
  // stop before the parts that may vary. In the x87 row, 0x1372 less 0x1352 is 0x20, the one mask
  // bit cleared; MXCSR going from 0x1F80 to 0 clears all six of its exception masks.
  static const std::vector<MisbehavingCandidate> table = {
      {"EBX changed on one call in a thousand", Broken_EbxOnceInAThousand, "EBX, EDI or ESI register not preserved",
       "EBX not preserved", "EBX, EDI or ESI register not preserved"},
      {"string copied into ESI on one call in a thousand", Broken_StringToEsiOnceInAThousand,
       "EBX, EDI or ESI register not preserved", "ESI not preserved", "EBX, EDI or ESI register not preserved"},
      {"writes the length field", Broken_WritesLengthField, "Wrote into its input string",
       "wrote into its input string", "Access violation at address"},
      {"writes a character", Broken_WritesCharacter, "Wrote into its input string", "wrote into its input string",
       "Access violation at address"},
      {"unmasks an x87 exception", Broken_UnmasksX87Exception, "x87 control word changed from 0x1372 to 0x1352",
       "x87 control word changed from 0x1372 to 0x1352", "x87 control word changed from 0x1372 to 0x1352"},
      {"unmasks every SSE exception", Broken_UnmasksMxcsr, "MXCSR changed from 0x1F80 to 0x0000",
       "MXCSR changed from 0x1F80 to 0x0000", "MXCSR changed from 0x1F80 to 0x0000"},
      {"sets AC", Broken_SetsAlignmentCheck, "(AC)", "(AC)", "(AC)"},
      {"sets TF", Broken_SetsTrapFlag, "Single-step trap (trap flag set)", "Single-step trap (trap flag set)",
       "Single-step trap (trap flag set)"},
      {"int3", Broken_Breakpoint, "Breakpoint trap", "Breakpoint trap", "Breakpoint trap"},
      {"changes GS", Broken_ChangesGs, "GS changed from", "GS changed from", "GS changed from"},
      {"blocks SIGSEGV", Broken_BlocksSigsegv, "Signal mask changed: SIGSEGV blocked",
       "signal mask changed: SIGSEGV blocked", "signal mask changed: SIGSEGV blocked"},
      {"resets the SIGSEGV handler", Broken_ResetsSigsegvHandler, "SIGSEGV handler changed from the tool's to SIG_DFL",
       "SIGSEGV handler changed from the tool's to SIG_DFL", "SIGSEGV handler changed from the tool's to SIG_DFL"},
      {"36-byte buffer overrun upwards", Broken_OverrunsBufferUpwards, "Access violation at address 41414141",
       "Access violation at address 41414141", "Access violation at address 41414141"},
      {"writes [ESP+16, ESP+32)", Broken_WritesCallersStack, "Wrote above its return address, into its caller's stack",
       "wrote above its return address", "wrote above its return address"},
      {"raises SIGABRT", Broken_Aborts, "Aborted (SIGABRT)", "Aborted (SIGABRT)", "Aborted (SIGABRT)"},
      {"raises SIGSYS", Broken_RaisesSigsys, "Bad system call (SIGSYS)", "Bad system call (SIGSYS)",
       "Bad system call (SIGSYS)"},
  };
  return table;
}
