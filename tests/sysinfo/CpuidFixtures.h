#pragma once
// Hand-made CPUID answers for the identification and text tests.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include "sysinfo/CpuidReplay.h"

namespace cpuid_fixtures {

// Leaf 0 naming `vendor` (twelve characters) with `maxLeaf` as the highest standard leaf.
inline CpuidRegisters Leaf0(uint32_t maxLeaf, const char* vendor) {
  char text[12] = {};
  std::memcpy(text, vendor, std::min<size_t>(12, std::strlen(vendor)));
  CpuidRegisters r;
  r.Eax = maxLeaf;
  std::memcpy(&r.Ebx, text, 4);
  std::memcpy(&r.Edx, text + 4, 4);
  std::memcpy(&r.Ecx, text + 8, 4);
  return r;
}

// Leaf-1 EAX from its fields.
constexpr uint32_t Signature(uint32_t family, uint32_t model, uint32_t stepping, uint32_t extFamily = 0,
                             uint32_t extModel = 0, uint32_t type = 0) {
  return extFamily << 20 | extModel << 16 | type << 12 | family << 8 | model << 4 | stepping;
}

constexpr uint32_t EdxFpu = 1u << 0, EdxTsc = 1u << 4, EdxCx8 = 1u << 8, EdxSep = 1u << 11, EdxCmov = 1u << 15,
                   EdxMmx = 1u << 23, EdxFxsr = 1u << 24, EdxSse = 1u << 25, EdxSse2 = 1u << 26,
                   EdxHtt = 1u << 28;
constexpr uint32_t EcxSse3 = 1u << 0, EcxMonitor = 1u << 3, EcxCx16 = 1u << 13;

struct Answer {
  uint32_t Leaf;
  CpuidRegisters Registers;
};

inline ReplayCpuidSource Replay(std::initializer_list<Answer> answers) {
  ReplayCpuidSource source;
  for (const Answer& a : answers) source.Add(a.Leaf, a.Registers);
  return source;
}

// The leaves 0x80000002..4 that spell `brand` (at most 48 characters).
inline void AddBrand(ReplayCpuidSource& source, const std::string& brand) {
  char text[48] = {};
  std::memcpy(text, brand.data(), std::min<size_t>(48, brand.size()));
  for (uint32_t i = 0; i < 3; ++i) {
    CpuidRegisters r;
    std::memcpy(&r.Eax, text + 16 * i, 4);
    std::memcpy(&r.Ebx, text + 16 * i + 4, 4);
    std::memcpy(&r.Ecx, text + 16 * i + 8, 4);
    std::memcpy(&r.Edx, text + 16 * i + 12, 4);
    source.Add(0x80000002 + i, r);
  }
}

}  // namespace cpuid_fixtures
