#include "validation/RegisterCheck.h"

#include "app/CandidateRegistry.h"
#include "candidates/CountedString.h"
#include "platform/FaultGuard.h"
#include "platform/X87.h"

namespace {
constexpr ConstantCountedString<sizeof "Welcome my dear - to the register check"> RegisterCheckString(
    "Welcome my dear - to the register check");
}  // namespace

const char* RegisterCheckText() { return RegisterCheckString.Data(); }

bool TestRegistersAndMmxState(TEdit& errorField) {
  const bool registersKept = CallKeepsEbxEdiEsi(CurrentCandidate, RegisterCheckChar, RegisterCheckText()) != 0;

  // The MMX-state check runs whatever the registers showed. The sequence only
  // faults when the invalid-operation exception is unmasked, so it runs under
  // the tool's control word wherever this is called from.
  bool x87Usable = true;
  {
    X87ControlWordScope toolWord(ToolControlWord);
    try {
      RunGuarded([] { RunX87Sequence(); });
    } catch (const EFailure&) {
      // Catching the fault has re-initialised the unit already.
      x87Usable = false;
    }
    // A candidate may have left up to six values of its own on the stack
    // without being caught; nothing of the tool's own code expects anything
    // there, and leftovers would overflow later arithmetic.
    if (x87Usable) ResetX87();
  }

  // The field is written only now, once the x87 unit is clean again: writing
  // it notifies the window, whose code must not run on a full MMX state.
  if (!x87Usable) {
    errorField.SetText("EMMS is missing");
    return false;
  }
  errorField.SetText(registersKept ? "Passed register test" : "EBX, EDI or ESI register not preserved");
  return registersKept;
}
