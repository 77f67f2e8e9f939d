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
#include "sysinfo/ProcessorIdentification.h"

// A dump that cannot be read; the message names the file and the line.
class ECpuidDumpError : public EFailure {
 public:
  using EFailure::EFailure;
};

class ReplayCpuidSource : public CpuidSource {
 public:
  ReplayCpuidSource() = default;
  // A dump is a few dozen lines; anything bigger is no dump.
  static constexpr size_t MaxDumpBytes = 4u << 20;

  // Parses dump text; `fileName` only goes into error messages. Text without
  // any answer (empty, or blank and comment lines only) is refused.
  static ReplayCpuidSource Parse(const std::string& text, const std::string& fileName);
  // Reads and parses a dump file; refuses a folder and a file above
  // MaxDumpBytes, naming the file.
  static ReplayCpuidSource FromFile(const std::string& fileName);

  // Whether the dump holds an answer for `leaf`.
  bool HasAnswer(uint32_t leaf) const;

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
