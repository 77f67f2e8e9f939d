#pragma once
// The emulator filter's rules as data (platform/ProcessConfinement.cpp builds
// the program): each refuses its call when its condition fails; a call no
// rule refuses is allowed.
#include <cstdint>
#include <vector>

struct FilterRule {
  enum class Kind {
    Refuse,      // always (EPERM)
    Missing,     // always, as a call this system does not have (ENOSYS)
    SelfPid,     // unless argument Arg is the confined process's pid
    SelfOrZero,  // unless argument Arg is that pid or 0 (the caller)
    ArgumentIs,  // unless argument Arg is A
    NotOneOf,    // when argument Arg is A or B
    Clear,       // when argument Arg has one of A's bits
  };
  int Nr = 0;
  Kind Is = Kind::Refuse;
  int Arg = 0;
  uint32_t A = 0, B = 0;
};

// The rules for the 32-bit and for the 64-bit system call table.
void AddEmulatorRules32(std::vector<FilterRule>& rules);
void AddEmulatorRules64(std::vector<FilterRule>& rules);
