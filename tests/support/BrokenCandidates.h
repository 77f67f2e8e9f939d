#pragma once
// The test routines that break the calling contract, one way each, without
// any unwind information (BrokenCandidates.S), and what the tool must make of
// them: one set for the guarded call, the validation tests, the register
// check, the strict check, the timing run and the program with broken rows.
#include <cstdint>
#include <ostream>
#include <vector>

#include "candidates/CharPosFunction.h"

extern "C" {
CHARPOS_CC int32_t Broken_IncrementsEbx(uint32_t, const char*);
CHARPOS_CC int32_t Broken_InvertsEbx(uint32_t, const char*);
CHARPOS_CC int32_t Broken_IncrementsEsi(uint32_t, const char*);
CHARPOS_CC int32_t Broken_ClearsEsi(uint32_t, const char*);
CHARPOS_CC int32_t Broken_InvertsEdi(uint32_t, const char*);
CHARPOS_CC int32_t Broken_InvertsEbp(uint32_t, const char*);
CHARPOS_CC int32_t Broken_CopiesStringToEbx(uint32_t, const char*);
CHARPOS_CC int32_t Broken_CopiesStringToEsi(uint32_t, const char*);
CHARPOS_CC int32_t Broken_CopiesStringToEdi(uint32_t, const char*);
CHARPOS_CC int32_t Broken_CopiesStringToEbp(uint32_t, const char*);
CHARPOS_CC int32_t Broken_MovesEsp(uint32_t, const char*);
CHARPOS_CC int32_t Broken_SetsDirectionFlag(uint32_t, const char*);
CHARPOS_CC int32_t Broken_ReadsNull(uint32_t, const char*);
CHARPOS_CC int32_t Broken_PushesThenFaults(uint32_t, const char*);
CHARPOS_CC int32_t Broken_ReturnsToWildAddress(uint32_t, const char*);
CHARPOS_CC int32_t Broken_WrecksEsp(uint32_t, const char*);
CHARPOS_CC int32_t Broken_WrecksEbpThenFaults(uint32_t, const char*);
CHARPOS_CC int32_t Broken_IllegalInstruction(uint32_t, const char*);
CHARPOS_CC int32_t Broken_LoopsForever(uint32_t, const char*);
}

struct BrokenCandidate {
  const char* Name;
  CharPosFunction Entry;
  // For the ones that return: the ContractBreak bits of one call and the
  // error field's text of a single Validate. For the ones that do not: 0, and
  // the message of the failure a single Validate shows.
  uint32_t Breaks;
  const char* ValidateMessage;
  bool Returns;
};

// Every broken candidate above. The endless loop is last; it needs the
// watchdog, so tests shorten the limit before they reach it.
const std::vector<BrokenCandidate>& BrokenCandidates();

extern "C" {
CHARPOS_CC int32_t Broken_EbxOnceInAThousand(uint32_t, const char*);
CHARPOS_CC int32_t Broken_StringToEsiOnceInAThousand(uint32_t, const char*);
CHARPOS_CC int32_t Broken_WritesLengthField(uint32_t, const char*);
CHARPOS_CC int32_t Broken_WritesCharacter(uint32_t, const char*);
CHARPOS_CC int32_t Broken_UnmasksX87Exception(uint32_t, const char*);
CHARPOS_CC int32_t Broken_UnmasksMxcsr(uint32_t, const char*);
CHARPOS_CC int32_t Broken_SetsAlignmentCheck(uint32_t, const char*);
CHARPOS_CC int32_t Broken_SetsTrapFlag(uint32_t, const char*);
CHARPOS_CC int32_t Broken_Breakpoint(uint32_t, const char*);
CHARPOS_CC int32_t Broken_ChangesGs(uint32_t, const char*);
CHARPOS_CC int32_t Broken_BlocksSigsegv(uint32_t, const char*);
CHARPOS_CC int32_t Broken_ResetsSigsegvHandler(uint32_t, const char*);
CHARPOS_CC int32_t Broken_OverrunsBufferUpwards(uint32_t, const char*);
CHARPOS_CC int32_t Broken_WritesCallersStack(uint32_t, const char*);
CHARPOS_CC int32_t Broken_Aborts(uint32_t, const char*);
CHARPOS_CC int32_t Broken_RaisesSigsys(uint32_t, const char*);
}

// Candidates that break the contract only now and then, write where they may
// only read, or leave the tool's state changed, with the reason each of the
// three commands must name (a part of the text): the fourteen tests (error
// field or exception), the strict check, and the timing run. The tool's x87
// control word is assumed in force (0x1332, read back as 0x1372).
struct MisbehavingCandidate {
  const char* Name;
  CharPosFunction Entry;
  const char* ValidateReason;
  const char* CheckReason;
  const char* TimingReason;
};

// A routine shows as its name in test lists and failure messages, not as its
// raw bytes (which hold addresses and change from build to build).
inline void PrintTo(const MisbehavingCandidate& c, std::ostream* os) { *os << c.Name; }

const std::vector<MisbehavingCandidate>& MisbehavingCandidates();

// For the register and MMX-state check: routines it must fail, and routines
// that touch the registers and units it covers yet keep the contract.
extern "C" {
CHARPOS_CC int32_t Broken_LeavesMmxState(uint32_t, const char*);       // MMX, no EMMS
CHARPOS_CC int32_t Broken_ChangesEdiLeavesMmx(uint32_t, const char*);  // not edi, MMX, no EMMS
CHARPOS_CC int32_t Broken_LeavesSixX87Values(uint32_t, const char*);   // the check does not see six
CHARPOS_CC int32_t Broken_LeavesSevenX87Values(uint32_t, const char*); // but sees seven
CHARPOS_CC int32_t Careful_RestoresEbxEdiEsi(uint32_t, const char*);
CHARPOS_CC int32_t Careful_MmxWithEmms(uint32_t, const char*);
CHARPOS_CC int32_t Careful_XmmOnly(uint32_t, const char*);
}
