#pragma once
// Recorded identification answers of some processor, played back in place of
// the processor's own. Text form, one answer per line:
//   leaf LLLLLLLL eax=XXXXXXXX ebx=XXXXXXXX ecx=XXXXXXXX edx=XXXXXXXX
// in hexadecimal (sub-leaf 0); '#' starts a comment. A leaf given on several
// lines answers them in turn on repeated queries (leaf 2 with a count above
// 1), starting again after the last; a leaf not given answers four zeros.
// A replayed processor has CPUID and an x87 unit, and its SSE state enabled.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Failure.h"
#include "sysinfo/VeltrixCPUID.h"

// A dump that cannot be read; the message names the file and the line.
class ECpuidDumpError : public EFailure {
 public:
  using EFailure::EFailure;
};

class ReplayCpuidSource : public CpuidSource {
 public:
  ReplayCpuidSource() = default;
  // Parses dump text; `fileName` only goes into error messages.
  static ReplayCpuidSource Parse(const std::string& text, const std::string& fileName);
  static ReplayCpuidSource FromFile(const std::string& fileName);

  // Adds one answer for `leaf` after those it already has.
  void Add(uint32_t leaf, const CpuidRegisters& answer);

  ReplayCpuidSource(const ReplayCpuidSource& other);
  ReplayCpuidSource& operator=(const ReplayCpuidSource& other);

  bool CpuidSupported() override { return true; }
  bool FpuPresent() override { return true; }
  CpuidRegisters Query(uint32_t leaf) override;
  void ExecuteXmmProbe() override {}

 private:
  struct Answers {
    std::vector<CpuidRegisters> Lines;
    size_t Next = 0;
  };
  // Queried from the processor-counting threads too.
  mutable std::mutex mutex_;
  std::map<uint32_t, Answers> answers_;
};
