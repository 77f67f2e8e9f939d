#pragma once
// The register and MMX-state check: does the candidate hand back EBX, EDI and
// ESI unchanged, and does it leave the x87 unit usable (EMMS after MMX)?
#include <cstdint>

#include "candidates/CharPosFunction.h"
#include "validation/ValidationOutcome.h"

// The string of the register check; the sought byte 8 does not occur in it.
const char* RegisterCheckText();
constexpr uint8_t RegisterCheckChar = 8;

// Loads 2.0 and 3.0 as 80-bit values, multiplies them, stores the product
// with a pop, loads it again and compares it, popping, with 6.0 as a 32-bit
// float. Leaves the x87 stack as it found it. With eight (or seven) registers
// already in use the loads overflow the stack, an invalid operation that the
// tool's control word turns into a fault.
extern "C" void RunX87Sequence();

// Test 8: writes "Passed register test", "EBX, EDI or ESI register not
// preserved" or "EMMS is missing" as the error field's text. A candidate that
// keeps those three but not EBP, ESP or a clear direction flag breaks the
// contract as well and fails with a text in the same style
// (RegisterBreakText).
bool TestRegistersAndMmxState(CharPosFunction candidate, ValidationField& errorField);

// The error field's text for the ContractBreak bits of one call; "Passed
// register test" when there are none.
const char* RegisterBreakText(uint32_t breaks);
