#pragma once
// The one program-wide pseudo-random generator of validation: a 32-bit linear
// congruential generator that starts at state 0 and is never reseeded, so the
// first validation after start-up always sees the same bytes and every later
// one continues the sequence. Nothing else draws from it.
#include <cstdint>

// One step from `state`: advances it and returns a byte in 0..254.
constexpr uint8_t NextRandomByte(uint32_t& state) {
  state = state * 134775813u + 1u;
  return static_cast<uint8_t>((static_cast<uint64_t>(state) * 255u) >> 32);
}

// Draws the next byte (0..254) from the program-wide generator.
uint8_t ValidationRandomByte();

// The generator's current state, for checks that the sequence continues.
uint32_t ValidationRandomState();

// Puts the generator at `state`: for checks that need the sequence from a
// known point, whatever ran before them in the same process.
void SetValidationRandomState(uint32_t state);
