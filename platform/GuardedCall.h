#pragma once
// Calls into code the tool does not trust (candidates, and the few machine
// sequences that are meant to fault), so that nothing it does can take the
// tool down:
//   - EBX, ESI, EDI, EBP, ESP and the direction flag come back as they were,
//     and what the code changed is noted for the register check;
//   - a processor fault inside it, with or without unwind information, with a
//     wrecked stack or frame pointer or after a jump to a wild address, is
//     thrown as EProcessorFault from the call, with the x87 unit
//     re-initialised under the tool's control word;
//   - the segment registers, the flags TF, NT, AC and ID and the x87 control
//     word come back as they were, and a change is noted as a StateBreak; so
//     is a write above the return address (MXCSR is checked and put back by
//     TakeStateBreakText, after every test, probe and measurement);
//   - the candidate runs on a stack of its own, so its stack writes never
//     reach the tool's;
//   - a call that makes no progress for CandidateTimeoutSeconds() is ended the
//     same way ("Candidate did not return within 10 s").
// The cost per call is a few instructions and no system call.
#include <cstdint>
#include <string>

// Per-thread state of the guarded call, shared with GuardedCall.S and the
// timed loop through platform/CandidateStateMacros.h: keep the layout in step
// with the offsets there.
struct RecoveryPoint {
  uint32_t Esp;              // while a call runs: the stack pointer to resume with; 0 otherwise
  uint32_t Calls;            // bumped on every call: the watchdog's sign of progress
  uint32_t ContractBreaks;   // ContractBreak bits, or-ed in by every call until taken
  int32_t FaultSignal;       // what ended the call last, for RaiseRecoveredFault
  int32_t FaultCode;
  uint32_t FaultAddress;
  uint32_t CandidateEsp;     // the stack pointer a candidate is called with, on the thread's candidate stack
  uint32_t StateBreaks;      // StateBreak bits, or-ed in until taken
  uint32_t Argument;         // EDX of the call running or last made: the string
  uint16_t ControlWord;      // the x87 control word before the call
  uint16_t ControlWordBefore, ControlWordAfter;  // the first change since the last take
  uint16_t Unused;
  uint32_t Mxcsr;            // MXCSR as the thread was prepared: what TakeStateBreakText compares with
  uint32_t MxcsrBefore, MxcsrAfter;  // the first change since the last take
  uint32_t FlagsAfter;       // EFLAGS after the first call that changed a checked flag
  uint32_t SegmentChange;    // the first changed segment register: (index + 1) << 16 | its value
  uint32_t FaultWasWrite;    // the last fault was a write access (page-fault error code)
};

#ifdef _WIN32
#include "platform/windows/RecoveryPointSlots.h"
#else
extern "C" __thread RecoveryPoint CurrentRecoveryPoint;
#endif

// The segment registers SS, DS, ES, FS, GS as the tool runs with them, the
// flags the thunk checks (TF, DF, NT, AC, ID) as the tool has them, and
// whether the processor has MXCSR: set once when the handlers are installed.
extern "C" uint16_t ToolSegments[5];
extern "C" uint32_t ToolSystemFlags;
extern "C" uint8_t ThunkChecksMxcsr;

// What a call changed besides the registers of the calling contract. The
// thunk puts each back at once; the first change of each kind is kept with
// its values until taken.
enum StateBreak : uint32_t {
  StateX87ControlWord = 1,
  StateMxcsr = 2,
  StateFlags = 4,
  StateSegment = 8,
  StateAboveReturnAddress = 16,
};

// EFLAGS bits: the direction flag, and the flags the thunk keeps as the tool
// has them (TF, DF, NT, AC, ID).
constexpr uint32_t EflagsDirection = 0x400;
constexpr uint32_t CheckedFlags = 0x100 | 0x400 | 0x4000 | 0x40000 | 0x200000;

enum ContractBreak : uint32_t {
  BreakEbx = 1,
  BreakEsi = 2,
  BreakEdi = 4,
  BreakEbp = 8,
  BreakEsp = 16,
  BreakDirectionFlag = 32,
};

// The thunk itself (GuardedCall.S): `code` gets `eax` in EAX and `edx` in
// EDX, its EAX is the result. Use the typed helpers below.
extern "C" __attribute__((regparm(3))) int32_t CallGuarded(uint32_t eax, uint32_t edx, const void* code);

// Runs a procedure that takes and returns nothing in registers, such as a
// machine sequence written to fault, under the same protection.
inline void CallGuardedProcedure(void (*procedure)()) {
  CallGuarded(0, 0, reinterpret_cast<const void*>(procedure));
}

// Runs fn(arg) under the same protection; fn must not throw. Used to put one
// recovery point around a whole stretch of calls made without the thunk, such
// as one timed measurement: nothing is added per call inside it.
// `arg` is also the recovery point's Argument while fn runs, where code that
// cannot trust its own stack finds it again.
inline void CallGuardedRegion(__attribute__((regparm(1))) void (*fn)(void*), void* arg) {
  CallGuarded(reinterpret_cast<uintptr_t>(arg), reinterpret_cast<uintptr_t>(arg), reinterpret_cast<const void*>(fn));
}

// The breaks noted since the last take, and clears them.
inline uint32_t TakeContractBreaks() {
  const uint32_t breaks = CurrentRecoveryPoint.ContractBreaks;
  CurrentRecoveryPoint.ContractBreaks = 0;
  return breaks;
}

// The text of one call's or one measurement's ContractBreak bits, as the
// register check words it; "Passed register test" when there are none.
const char* ContractBreakText(uint32_t breaks);

// The state breaks noted since the last take, in words ("x87 control word
// changed from 0x1372 to 0x1373", ...), joined by "; ", and clears them;
// empty when there are none.
std::string TakeStateBreakText();

// "0x" and the value in `digits` upper-case hexadecimal digits.
std::string HexText(uint32_t value, int digits);

// Whether the last recovered fault was a write into the string the call was
// given (from its length field to the sixth byte after its terminating zero).
bool FaultWroteIntoArgumentString();

// The process-wide state no call may change and that only a system call can
// read: the signal mask, the tool's fault handlers and the signal stack.
// Taken before a test or a measurement and compared after it.
class SignalStateCheck {
 public:
  SignalStateCheck();
  // What changed since the constructor, in words, after putting it back;
  // empty when nothing did.
  std::string Changes() const;

 private:
  uint64_t mask_;
};

// Must have run on a thread before it makes guarded calls: installs the
// handlers (once per process), gives the thread its own signal stack, so that
// a fault with a wrecked stack pointer can still be handled, and shows the
// thread to the watchdog. Cheap after the first time on a thread.
void PrepareThreadForGuardedCalls();

// How long a guarded call may make no progress before it is ended.
int CandidateTimeoutSeconds();
// For tests: a shorter limit (whole seconds, at least 1).
void SetCandidateTimeoutSeconds(int seconds);
