#pragma once
// Where a thread's recovery point lives on Windows: in thread-local slots of
// the thread's environment block (TlsSlots, at 0xE10 in the 32-bit TEB),
// slots 47 to 63, which the tool reserves with TlsAlloc before the first
// guarded call (ReserveRecoveryPointSlots). The thunk reaches them through FS
// at a fixed offset (RP_TEB_OFFSET in CandidateStateMacros.h), spending no
// register; a new thread's slots start zero, as a thread-local variable does.
#include <cstddef>
#include <cstdint>

constexpr unsigned RecoveryPointFirstSlot = 47;
constexpr size_t RecoveryPointTebOffset = 0xE10 + 4 * RecoveryPointFirstSlot;
static_assert(sizeof(RecoveryPoint) <= 4 * (64 - RecoveryPointFirstSlot), "the recovery point fits the slots");

// The TEB's own address is at FS:0x18.
inline RecoveryPoint& ThreadRecoveryPoint() {
  char* teb;
  asm("movl %%fs:0x18, %0" : "=r"(teb));
  return *reinterpret_cast<RecoveryPoint*>(teb + RecoveryPointTebOffset);
}
#define CurrentRecoveryPoint (ThreadRecoveryPoint())

// Takes slots 47 to 63 for the process; false when another part of the
// process holds one of them already.
bool ReserveRecoveryPointSlots();
