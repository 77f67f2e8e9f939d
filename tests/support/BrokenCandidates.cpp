#include "tests/support/BrokenCandidates.h"

const std::vector<BrokenCandidate>& BrokenCandidates() {
  static const std::vector<BrokenCandidate> table = {
      {"inc ebx", Broken_IncrementsEbx, BreakEbx, "EBX, EDI or ESI register not preserved", true},
      {"not ebx", Broken_InvertsEbx, BreakEbx, "EBX, EDI or ESI register not preserved", true},
      {"inc esi", Broken_IncrementsEsi, BreakEsi, "EBX, EDI or ESI register not preserved", true},
      {"xor esi, esi", Broken_ClearsEsi, BreakEsi, "EBX, EDI or ESI register not preserved", true},
      {"not edi", Broken_InvertsEdi, BreakEdi, "EBX, EDI or ESI register not preserved", true},
      {"not ebp", Broken_InvertsEbp, BreakEbp, "EBP register not preserved", true},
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
