#pragma once
// The strict check: the calling contract of a candidate probed harder than
// the fourteen tests do. Every string start modulo 16; lengths from 0 up to
// and across page boundaries; strings that end right before an inaccessible
// page (the first byte past the six readable ones after the terminating zero
// faults) and strings whose length field begins right after one; random junk
// in bits 8-31 of EAX; and after every call EBX, ESI, EDI, EBP, ESP, the
// direction flag and an empty x87 stack. Results are compared with a plain
// scan. The check stops at the first failing probe and describes it in full.
//
// Every call goes through the guarded thunk, so a candidate that faults,
// breaks registers or never returns fails the check instead of harming the
// tool. The probes are the same on every run and take a fraction of a second.
#include <cstdint>
#include <optional>
#include <string>

#include "candidates/CharPosFunction.h"

// Where a probe's string lies.
enum class StrictPlacement {
  Null,         // the empty string as the null pointer
  Open,         // readable memory around it, across a page boundary when long
  GuardAfter,   // P + Len + 7, the first byte past the allowed reads, is inaccessible
  GuardBefore,  // the length field starts a page; P - 5 is inaccessible
};

struct StrictProbe {
  uint32_t Eax = 0;        // what the candidate got in EAX; the character is its low byte
  const char* Str = nullptr;
  int32_t Length = 0;
  int StartMod16 = 0;      // P mod 16
  int32_t Position = 0;    // 1-based place of the first occurrence, 0 when absent
  bool CharacterBehindZeroLength = false;  // length field 0, the character at P + 0
  StrictPlacement Placement = StrictPlacement::Open;
  int32_t Expected = 0;
};

struct StrictCheckResult {
  bool Passed = true;
  uint32_t Probes = 0;  // calls made, the failing one included
  std::optional<StrictProbe> FailedProbe;
  // The failing probe and what went wrong, on one line; empty when passed.
  std::string Failure;
};

StrictCheckResult StrictCheck(CharPosFunction candidate);

// The probe's inputs in words: character (and EAX), length, start modulo 16,
// where the character sits, and where the string lies.
std::string DescribeStrictProbe(const StrictProbe& probe);
