// Candidates that break the contract only now and then, write into their
// input, or leave the tool's state changed: each fails the fourteen tests,
// the strict check and the timing run with its reason named; the tool's state
// is its own again afterwards and the next, correct row passes as usual.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdint>
#include <exception>
#include <string>

#include "benchmark/BenchmarkStrings.h"
#include "tests/validation/SuiteField.h"
#include "benchmark/TimingCore.h"
#include "candidates/CandidateRegistry.h"
#include "platform/FaultGuard.h"
#include "platform/GuardedCall.h"
#include "platform/X87.h"
#include "tests/support/BrokenCandidates.h"
#include "validation/StrictCheck.h"
#include "validation/ValidationSuite.h"

using ::testing::HasSubstr;

// Declared here only so that its address can be compared with the installed SIGSEGV handler.
extern "C" void FaultHandlerEntry(int, siginfo_t*, void*);

namespace {

uint32_t Mxcsr() {
  uint32_t value;
  asm volatile("stmxcsr %0" : "=m"(value));
  return value;
}

uint32_t Flags() {
  uint32_t flags;
  asm volatile("pushfl\n\tpopl %0" : "=r"(flags));
  return flags;
}

uint16_t Gs() {
  uint16_t gs;
  asm volatile("mov %%gs, %0" : "=r"(gs));
  return gs;
}

// The benchmark strings still follow their rule.
bool BenchmarkStringsIntact() {
  // Comes first because the loop below indexes the strings up to the expected count.
  if (static_cast<int>(BenchmarkStrings.size()) != BenchmarkStringCount) return false;
  for (int i = 1; i <= BenchmarkStringCount; ++i) {
    // String 19, for example, is 18 times 'A', then 'T' at position 19, then 18 % 17 = 1 'X'.
    const std::string expected = std::string(i - 1, 'A') + 'T' + std::string((i - 1) % 17, 'X');
    if (BenchmarkStrings[i - 1].View() != expected) return false;
  }
  return true;
}

// Runs each row of the table through three routes: the fourteen tests, the strict check and the
// timing run. SetUp records the MXCSR and GS values that ExpectToolStateIntact compares with after
// the row has run.
class MisbehavingCandidateTest : public ::testing::TestWithParam<MisbehavingCandidate> {
 protected:
  void SetUp() override {
    PrepareThreadForGuardedCalls();
    SetX87ControlWord(ToolControlWord);
    if (static_cast<int>(BenchmarkStrings.size()) != BenchmarkStringCount) BuildBenchmarkStrings();
    mxcsr_ = Mxcsr();
    gs_ = Gs();
    // Both results are dropped on purpose, so that nothing noted before this test is counted
    // against its row.
    TakeContractBreaks();
    TakeStateBreakText();
  }
  void TearDown() override {
    SetX87ControlWord(DefaultControlWord);
    // CurrentCandidate is global and would otherwise carry the misbehaving row into later tests.
    CurrentCandidate = CandidateTable[0].Entry;
  }

  // Everything the row may have changed is the tool's again, and a fault
  // is still recovered.
  void ExpectToolStateIntact() {
    EXPECT_TRUE(SameControlWord(GetX87ControlWord(), ToolControlWord)) << std::hex << GetX87ControlWord();
    // The low six bits are left out: they are sticky exception flags, which ordinary SSE
    // arithmetic may set.
    EXPECT_EQ(Mxcsr() & 0xFFC0, mxcsr_ & 0xFFC0);
    EXPECT_EQ(Flags() & (0x100 | 0x400 | 0x4000 | 0x40000), 0u);
    EXPECT_EQ(Gs(), gs_);
    sigset_t mask;
    // With a null set the call changes nothing and only reads the current mask. A blocked SIGSEGV
    // would end the process at the next fault instead of reaching the handler.
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    EXPECT_FALSE(sigismember(&mask, SIGSEGV));
    struct sigaction action {};
    sigaction(SIGSEGV, nullptr, &action);
    // Only with SA_SIGINFO set is sa_sigaction the member that holds the handler.
    EXPECT_TRUE(action.sa_flags & SA_SIGINFO);
    EXPECT_EQ(reinterpret_cast<void*>(action.sa_sigaction), reinterpret_cast<void*>(&FaultHandlerEntry));
    // Tries recovery out with a real fault. It stands before the two checks below, so they also
    // show that this fault leaves nothing noted.
    EXPECT_THROW(CallCandidate(Broken_ReadsNull, 'a', nullptr), EProcessorFault);
    EXPECT_EQ(TakeContractBreaks(), 0u);
    EXPECT_EQ(TakeStateBreakText(), "");
  }

  uint32_t mxcsr_ = 0;
  uint16_t gs_ = 0;
};

TEST_P(MisbehavingCandidateTest, TheFourteenTestsFailItByName) {
  const MisbehavingCandidate& row = GetParam();
  CurrentCandidate = row.Entry;
  ValidationField errorField;
  bool passed = true;
  std::string reason;
  try {
    // A row may fail in two ways, by a false result with its text in the field or by an exception;
    // both end up in reason.
    passed = RunGuarded([&] { return RunSuiteInto(errorField); });
    reason = errorField.Text();
  } catch (const std::exception& failure) {
    passed = false;
    reason = failure.what();
  }
  EXPECT_FALSE(passed);
  EXPECT_THAT(reason, HasSubstr(row.ValidateReason));
  ExpectToolStateIntact();

  CurrentCandidate = CandidateTable[0].Entry;
  EXPECT_TRUE(RunGuarded([&] { return RunSuiteInto(errorField); })) << errorField.Text();
}

TEST_P(MisbehavingCandidateTest, TheStrictCheckFailsItByName) {
  const MisbehavingCandidate& row = GetParam();
  // The candidate is passed in directly, so CurrentCandidate is not set in this test.
  const StrictCheckResult result = StrictCheck(row.Entry);
  EXPECT_FALSE(result.Passed);
  EXPECT_THAT(result.Failure, HasSubstr(row.CheckReason));
  ExpectToolStateIntact();
  const StrictCheckResult next = StrictCheck(CandidateTable[0].Entry);
  EXPECT_TRUE(next.Passed) << next.Failure;
}

TEST_P(MisbehavingCandidateTest, TheTimingRunGivesNoFigure) {
  const MisbehavingCandidate& row = GetParam();
  CurrentCandidate = row.Entry;
  // Stays in place if the run throws nothing, so the failed match below then says so.
  std::string reason = "no failure";
  try {
    // Ends with the try block, so the state is examined after the guard has gone.
    FaultGuard guard;
    TimeCurrentCandidate(ReadBenchmarkFrequency(), nullptr);
  } catch (const std::exception& failure) {
    reason = failure.what();
  }
  EXPECT_THAT(reason, HasSubstr(row.TimingReason));
  ExpectToolStateIntact();
  EXPECT_TRUE(BenchmarkStringsIntact());

  // The next row is timed on the same strings as ever.
  CurrentCandidate = CandidateTable[0].Entry;
  FaultGuard guard;
  const TimingResult result = TimeCurrentCandidate(ReadBenchmarkFrequency(), nullptr);
  EXPECT_EQ(result.Last, 256);
  EXPECT_GT(result.Total, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Table, MisbehavingCandidateTest, ::testing::ValuesIn(MisbehavingCandidates()),
                         [](const ::testing::TestParamInfo<MisbehavingCandidate>& info) {
                           std::string name;
                           // Test names allow only letters, digits and underscores, so "a-b"
                           // becomes "a_b"; row names must still differ after that. The cast is
                           // needed because isalnum is undefined for negative values.
                           for (const char* c = info.param.Entry ? info.param.Name : ""; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

}  // namespace
