#include "validation/StrictCheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "candidates/CandidateRegistry.h"
#include "candidates/CandidateLoader.h"
#include "candidates/ReferenceCharPos.h"
#include "platform/GuardedCall.h"
#include "platform/X87.h"
#include "tests/support/BrokenCandidates.h"

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

namespace {

const std::string Objects = OWNCANDIDATES_DIR;

class StrictCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareThreadForGuardedCalls();
    SetX87ControlWord(ToolControlWord);
    SetCandidateTimeoutSeconds(1);
  }
  void TearDown() override {
    SetCandidateTimeoutSeconds(10);
    SetX87ControlWord(DefaultControlWord);
  }
};

// Faults of the kind the fourteen tests cannot see, each alone.
CHARPOS_CC int32_t FindsTheLastOccurrence(uint32_t chr, const char* str) {
  if (!str) return 0;
  for (int32_t i = CountedLength(str); i > 0; --i)
    if (static_cast<uint8_t>(str[i - 1]) == static_cast<uint8_t>(chr)) return i;
  return 0;
}

// Trusts the terminating zero rather than the length field.
CHARPOS_CC int32_t StopsAtTheTerminatorOnly(uint32_t chr, const char* str) {
  if (!str) return 0;
  for (int32_t i = 0;; ++i) {
    if (static_cast<uint8_t>(str[i]) == static_cast<uint8_t>(chr)) return i + 1;
    if (str[i] == 0) return 0;
  }
}

// Reads the reference count, which lies before the readable length field.
CHARPOS_CC int32_t ReadsTheReferenceCount(uint32_t chr, const char* str) {
  if (!str) return 0;
  volatile int32_t referenceCount;
  std::memcpy(const_cast<int32_t*>(&referenceCount), str - 8, sizeof referenceCount);
  return ReferenceCharPos(static_cast<uint8_t>(chr), str);
}

// Right answers, but leaves an unmasked invalid-operation exception pending
// with the stack empty: the next floating-point instruction of the tool
// would raise it.
CHARPOS_CC int32_t LeavesX87ExceptionPending(uint32_t chr, const char* str) {
  uint8_t environment[28];
  asm volatile(
      "fnstenv %0\n\t"
      "orw $0x0081, 4+%0\n\t"  // invalid operation and the error summary
      "fldenv %0"
      : "+m"(environment)
      :
      : "memory");
  return ReferenceCharPos(static_cast<uint8_t>(chr), str);
}

// Right everywhere except for strings that start at BadStart modulo 16.
int BadStart = -1;
CHARPOS_CC int32_t WrongAtOneStart(uint32_t chr, const char* str) {
  if (!str) return 0;
  const int32_t length = CountedLength(str);
  for (int32_t i = 0; i < length; ++i)
    if (static_cast<uint8_t>(str[i]) == static_cast<uint8_t>(chr))
      return static_cast<int>(reinterpret_cast<uintptr_t>(str) & 15) == BadStart ? 0 : i + 1;
  return 0;
}

TEST_F(StrictCheckTest, EveryBuiltInCandidatePasses) {
  for (const CandidateEntry& entry : CandidateTable) {
    const StrictCheckResult result = StrictCheck(entry.Entry);
    EXPECT_TRUE(result.Passed) << entry.Name << ": " << result.Failure;
    EXPECT_EQ(result.Failure, "") << entry.Name;
  }
}

TEST_F(StrictCheckTest, TheExampleCandidatesPass) {
  for (const char* file : {"/examples/libexample_c.so", "/examples/libexample_asm.so", "/examples/libexample_nasm.so"})
    for (const LoadedCandidate& candidate : LoadCandidateFile(Objects + file)) {
      const StrictCheckResult result = StrictCheck(candidate.Entry);
      EXPECT_TRUE(result.Passed) << candidate.Name << ": " << result.Failure;
    }
}

struct FaultyCase {
  const char* Name;
  const char* Failure;  // part of the failure text
  // What the first failing probe shows about the fault.
  bool (*Shows)(const StrictProbe& probe);
};

// The faulty candidates of libbroken.so, as a user's code would arrive.
const std::map<std::string, FaultyCase> FaultyFileCases = {
    {"CharPos_Broken_ReadsPastAllowance",
     {"ReadsPastAllowance", "1 byte past the sixth byte after the terminating zero",
      [](const StrictProbe& p) { return p.Placement == StrictPlacement::GuardAfter; }}},
    {"CharPos_Broken_AssumesAlignment8",
     {"AssumesAlignment8", "Access violation", [](const StrictProbe& p) { return p.StartMod16 != 8; }}},
    {"CharPos_Broken_ComparesEax",
     {"ComparesEax", "returned 0, expected", [](const StrictProbe& p) { return (p.Eax >> 8) != 0 && p.Position > 0; }}},
    {"CharPos_Broken_ChangesEsi", {"ChangesEsi", ": ESI not preserved", [](const StrictProbe&) { return true; }}},
    {"CharPos_Broken_SkipsEmms",
     {"SkipsEmms", "x87 register stack not empty after the call (tag word ",
      [](const StrictProbe&) { return true; }}},
    {"CharPos_Broken_LoopsForever",
     {"LoopsForever", "Candidate did not return within 1 s", [](const StrictProbe&) { return true; }}},
};

TEST_F(StrictCheckTest, EachFaultyCandidateOfAFileFailsWithItsMessage) {
  const std::vector<LoadedCandidate> loaded = LoadCandidateFile(Objects + "/libbroken.so");
  ASSERT_EQ(loaded.size(), FaultyFileCases.size());
  for (const LoadedCandidate& candidate : loaded) {
    const FaultyCase& faulty = FaultyFileCases.at(candidate.Name);
    const StrictCheckResult result = StrictCheck(candidate.Entry);
    EXPECT_FALSE(result.Passed) << faulty.Name;
    ASSERT_TRUE(result.FailedProbe) << faulty.Name;
    EXPECT_THAT(result.Failure, StartsWith(DescribeStrictProbe(*result.FailedProbe) + ": ")) << faulty.Name;
    EXPECT_THAT(result.Failure, HasSubstr(faulty.Failure)) << faulty.Name;
    EXPECT_TRUE(faulty.Shows(*result.FailedProbe)) << faulty.Name << ": " << result.Failure;
    // Whatever the candidate left, the tool's x87 unit is clean afterwards.
    EXPECT_EQ(ReadX87State().Tag, 0xFFFF) << faulty.Name;
    EXPECT_TRUE(SameControlWord(GetX87ControlWord(), ToolControlWord)) << faulty.Name;
  }
}

// The whole first failing probe, with the place of the faulting read.
TEST_F(StrictCheckTest, AFaultNamesTheProbeAndWhereTheReadWent) {
  const std::vector<LoadedCandidate> loaded = LoadCandidateFile(Objects + "/libbroken.so");
  for (const LoadedCandidate& candidate : loaded) {
    if (candidate.Name != "CharPos_Broken_ReadsPastAllowance") continue;
    const StrictCheckResult result = StrictCheck(candidate.Entry);
    // The empty and null strings need no read, so the first string of the
    // guarded placement with a character is the one.
    EXPECT_THAT(result.Failure,
                MatchesRegex("character 0 \\(EAX [0-9A-F]{6}00\\), length 1, start mod 16 = [0-9]+, character absent, "
                             "inaccessible page from P \\+ Len \\+ 7: Access violation at address [0-9A-F]{8} "
                             "\\(P \\+ 8, 1 byte past the sixth byte after the terminating zero\\)"));
  }
}

TEST_F(StrictCheckTest, FaultsInWhatTheCandidateComputesOrReads) {
  const FaultyCase cases[] = {
      {"last occurrence", "returned ", [](const StrictProbe& p) { return p.Position > 0; }},
      // The zero byte is sought, and the terminator is all it finds.
      {"terminator only", "returned 1, expected 0", [](const StrictProbe& p) {
         return static_cast<uint8_t>(p.Eax) == 0 && p.Length == 0; }},
      {"reference count", "4 bytes before the length field", [](const StrictProbe& p) {
         return p.Placement == StrictPlacement::GuardBefore; }},
  };
  const CharPosFunction candidates[] = {FindsTheLastOccurrence, StopsAtTheTerminatorOnly, ReadsTheReferenceCount};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const StrictCheckResult result = StrictCheck(candidates[i]);
    EXPECT_FALSE(result.Passed) << cases[i].Name;
    ASSERT_TRUE(result.FailedProbe) << cases[i].Name;
    EXPECT_THAT(result.Failure, HasSubstr(cases[i].Failure)) << cases[i].Name;
    EXPECT_TRUE(cases[i].Shows(*result.FailedProbe)) << cases[i].Name << ": " << result.Failure;
  }
}

TEST_F(StrictCheckTest, EveryStartModulo16IsProbed) {
  for (BadStart = 0; BadStart < 16; ++BadStart) {
    const StrictCheckResult result = StrictCheck(WrongAtOneStart);
    ASSERT_TRUE(result.FailedProbe) << BadStart;
    EXPECT_EQ(result.FailedProbe->StartMod16, BadStart);
    EXPECT_THAT(result.Failure, HasSubstr("start mod 16 = " + std::to_string(BadStart) + ", character at "));
  }
  BadStart = -1;
  EXPECT_TRUE(StrictCheck(WrongAtOneStart).Passed);
}

TEST_F(StrictCheckTest, APendingX87ExceptionFailsAndIsCleared) {
  const StrictCheckResult result = StrictCheck(LeavesX87ExceptionPending);
  EXPECT_THAT(result.Failure, HasSubstr("null string: x87 exception left pending (status word "));
  // The tool's own arithmetic goes on without a fault.
  volatile double two = 2, three = 3;
  EXPECT_EQ(two * three, 6.0);
}

// The candidates that break the register contract or fault without any
// unwind information: each fails, and the broken register is named.
TEST_F(StrictCheckTest, EveryContractBreakFails) {
  const std::map<uint32_t, const char*> registerNames = {
      {BreakEbx, "EBX not preserved"}, {BreakEsi, "ESI not preserved"}, {BreakEdi, "EDI not preserved"},
      {BreakEbp, "EBP not preserved"}, {BreakEsp, "ESP not preserved"},
      {BreakDirectionFlag, "the direction flag not preserved"}};
  for (const BrokenCandidate& broken : BrokenCandidates()) {
    const StrictCheckResult result = StrictCheck(broken.Entry);
    EXPECT_FALSE(result.Passed) << broken.Name;
    if (broken.Returns)
      EXPECT_THAT(result.Failure, HasSubstr(registerNames.at(broken.Breaks))) << broken.Name;
    else
      EXPECT_THAT(result.Failure, HasSubstr(broken.ValidateMessage)) << broken.Name;
  }
}

// The same probes on every run: the same failure, word for word.
TEST_F(StrictCheckTest, RunsTheSameProbesEveryTime) {
  const std::vector<LoadedCandidate> loaded = LoadCandidateFile(Objects + "/libbroken.so");
  for (const LoadedCandidate& candidate : loaded) {
    if (candidate.Name != "CharPos_Broken_ComparesEax") continue;
    const StrictCheckResult first = StrictCheck(candidate.Entry);
    const StrictCheckResult second = StrictCheck(candidate.Entry);
    EXPECT_EQ(first.Failure, second.Failure);
    EXPECT_EQ(first.Probes, second.Probes);
  }
  EXPECT_EQ(StrictCheck(CandidateTable[0].Entry).Probes, StrictCheck(CandidateTable[0].Entry).Probes);
}

}  // namespace
