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
//   - a call that makes no progress for CandidateTimeoutSeconds() is ended the
//     same way ("Candidate did not return within 10 s").
// The cost per call is a few instructions and no system call.
#include <cstdint>

// Per-thread state of the guarded call, shared with GuardedCall.S: keep the
// layout in step with the offsets there.
struct RecoveryPoint {
  uint32_t Esp;              // while a call runs: the stack pointer to resume with; 0 otherwise
  uint32_t Calls;            // bumped on every call: the watchdog's sign of progress
  uint32_t ContractBreaks;   // ContractBreak bits, or-ed in by every call until taken
  int32_t FaultSignal;       // what ended the call last, for RaiseRecoveredFault
  int32_t FaultCode;
  uint32_t FaultAddress;
};

extern "C" __thread RecoveryPoint CurrentRecoveryPoint;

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
inline void CallGuardedRegion(__attribute__((regparm(1))) void (*fn)(void*), void* arg) {
  CallGuarded(reinterpret_cast<uintptr_t>(arg), 0, reinterpret_cast<const void*>(fn));
}

// The breaks noted since the last take, and clears them.
inline uint32_t TakeContractBreaks() {
  const uint32_t breaks = CurrentRecoveryPoint.ContractBreaks;
  CurrentRecoveryPoint.ContractBreaks = 0;
  return breaks;
}

// Must have run on a thread before it makes guarded calls: installs the
// handlers (once per process), gives the thread its own signal stack, so that
// a fault with a wrecked stack pointer can still be handled, and shows the
// thread to the watchdog. Cheap after the first time on a thread.
void PrepareThreadForGuardedCalls();

// How long a guarded call may make no progress before it is ended.
int CandidateTimeoutSeconds();
// For tests: a shorter limit (whole seconds, at least 1).
void SetCandidateTimeoutSeconds(int seconds);
