#include "validation/ValidationRandom.h"

namespace {
// Constant-initialised, so it is 0 before any code of the program runs.
constinit uint32_t randomState = 0;
}  // namespace

uint8_t ValidationRandomByte() { return NextRandomByte(randomState); }

uint32_t ValidationRandomState() { return randomState; }

void SetValidationRandomState(uint32_t state) { randomState = state; }
