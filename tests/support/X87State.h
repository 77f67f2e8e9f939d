#pragma once
// The x87 unit's state as the tests look at it after a candidate call.
#include <cstdint>
#include <cstring>

// The tag word: 0xFFFF when every register is empty. FNSTENV masks every
// exception; FLDENV puts the environment back as it was.
inline uint16_t X87TagWord() {
  uint8_t environment[28];
  asm volatile("fnstenv %0\n\tfldenv %0" : "=m"(environment) : : "memory");
  uint16_t tag;
  std::memcpy(&tag, environment + 8, sizeof tag);
  return tag;
}
