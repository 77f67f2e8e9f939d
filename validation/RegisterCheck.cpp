#include "validation/RegisterCheck.h"

#include "candidates/CountedString.h"
#include "platform/FaultGuard.h"
#include "platform/GuardedCall.h"
#include "platform/X87.h"

namespace {
constexpr ConstantCountedString<sizeof "Welcome my dear - to the register check"> RegisterCheckString(
    "Welcome my dear - to the register check");
}  // namespace

const char* RegisterCheckText() { return RegisterCheckString.Data(); }

const char* RegisterBreakText(uint32_t breaks) { return ContractBreakText(breaks); }

bool TestRegistersAndMmxState(CharPosFunction candidate, ValidationField& errorField) {
  // The thunk compares the registers right before and right after the call
  // and notes what changed; only this call's notes count.
  TakeContractBreaks();
  CallCandidate(candidate, RegisterCheckChar, RegisterCheckText());
  const uint32_t breaks = TakeContractBreaks();

  // The MMX-state check runs whatever the registers showed. The sequence only
  // faults when the invalid-operation exception is unmasked, so it runs under
  // the tool's control word wherever this is called from.
  bool x87Usable = true;
  {
    X87ControlWordScope toolWord(ToolControlWord);
    try {
      CallGuardedProcedure(RunX87Sequence);
    } catch (const EProcessorFault&) {
      // The recovery has re-initialised the unit already.
      x87Usable = false;
    }
    // A candidate may have left up to six values of its own on the stack
    // without being caught; nothing of the tool's own code expects anything
    // there, and leftovers would overflow later arithmetic.
    if (x87Usable) ResetX87();
  }

  // The field is written only now, once the x87 unit is clean again: whoever
  // follows its changes (OnChange) runs code that must not meet a full MMX
  // state.
  if (!x87Usable) {
    errorField.SetText("EMMS is missing");
    return false;
  }
  errorField.SetText(RegisterBreakText(breaks));
  return breaks == 0;
}
