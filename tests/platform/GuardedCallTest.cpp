#include "platform/GuardedCall.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "candidates/CountedString.h"
#include "platform/FaultGuard.h"
#include "platform/X87.h"
#include "tests/support/BrokenCandidates.h"

extern "C" uint32_t CallGuardedWithKnownRegisters(const void* code, uint32_t eax, const char* edx, uint32_t out[5]);
extern "C" uint32_t CallGuardedHoldingTheString(const void* code, uint32_t eax, const char* edx, uint32_t out[5]);

namespace {

// The tool's own x87 arithmetic after a call: must neither fault nor drift.
double SixOnX87() {
  volatile double two = 2, three = 3;
  return two * three;
}

class GuardedCall : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareThreadForGuardedCalls();
    SetX87ControlWord(ToolControlWord);
    SetCandidateTimeoutSeconds(1);
    TakeContractBreaks();
  }
  void TearDown() override {
    SetCandidateTimeoutSeconds(10);
    SetX87ControlWord(DefaultControlWord);
  }
  // "abcW": 'W' is at 4.
  const CountedString text_{std::string_view("abcW")};
};

std::string FaultOf(CharPosFunction candidate, const char* str) {
  try {
    CallCandidate(candidate, 'W', str);
  } catch (const EProcessorFault& fault) {
    return fault.what();
  }
  return "returned";
}

using GuardedCallerThunk = uint32_t (*)(const void*, uint32_t, const char*, uint32_t[5]);

// Calls each broken candidate that returns through `caller` and checks that
// its result is handed through, its breaks are noted, and the caller gets
// `held` back in EBX, ESI, EDI, EBP with the direction flag clear; taking
// the breaks clears them.
void ExpectBreaksNotedAndRegistersBack(GuardedCallerThunk caller, const char* str,
                                       const uint32_t (&held)[4]) {
  for (const BrokenCandidate& broken : BrokenCandidates()) {
    if (!broken.Returns) continue;
    uint32_t after[5];
    const uint32_t result = caller(reinterpret_cast<const void*>(broken.Entry), 'W', str, after);
    EXPECT_EQ(result, 4u) << broken.Name;
    EXPECT_EQ(TakeContractBreaks(), broken.Breaks) << broken.Name;
    for (int r = 0; r < 4; ++r) EXPECT_EQ(after[r], held[r]) << broken.Name << ", register " << r;
    EXPECT_EQ(after[4], 0u) << broken.Name << ": direction flag left set";
    // Taken means cleared.
    EXPECT_EQ(TakeContractBreaks(), 0u) << broken.Name;
  }
}

// The caller's EBX, ESI, EDI, EBP and direction flag come back whatever the
// candidate did; what it changed is noted, and its result is handed through.
TEST_F(GuardedCall, TheCallerKeepsItsRegistersAndTheBreaksAreNoted) {
  ExpectBreaksNotedAndRegistersBack(CallGuardedWithKnownRegisters, text_.Data(),
                                    {0x1B1B1B1Bu, 0x5E5E5E5Eu, 0xD1D1D1D1u, 0xB9B9B9B9u});
}

CHARPOS_CC int32_t FirstCharacterMatches(uint32_t chr, const char* str) {
  return str && static_cast<uint8_t>(str[0]) == static_cast<uint8_t>(chr) ? 1 : 0;
}

// What a candidate left in the registers it must keep is judged against what
// it was handed, not against what the caller happens to hold: a caller that
// keeps the string in all four sees every break noted as well, the copies of
// the string into a register among them, and gets its own values back.
TEST_F(GuardedCall, BreaksAreNotedWhateverTheCallerHolds) {
  const uint32_t str = reinterpret_cast<uintptr_t>(text_.Data());
  ExpectBreaksNotedAndRegistersBack(CallGuardedHoldingTheString, text_.Data(), {str, str, str, str});
}

// Breaks stay noted until taken; a call that keeps the contract adds none.
TEST_F(GuardedCall, BreaksStayNotedUntilTaken) {
  CallCandidate(Broken_IncrementsEbx, 'W', nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CallCandidate(FirstCharacterMatches, 'a', text_.Data()), 1);
  EXPECT_EQ(TakeContractBreaks(), static_cast<uint32_t>(BreakEbx));
  EXPECT_EQ(CallCandidate(FirstCharacterMatches, 'b', text_.Data()), 0);
  EXPECT_EQ(TakeContractBreaks(), 0u);
}

// Faults without unwind information, after a wrecked stack or frame pointer,
// a wild return, an illegal instruction or an endless loop: each comes back
// as the exception with its message, the unit clean under the tool's word.
TEST_F(GuardedCall, EveryFaultComesBackAsAnExceptionWithItsMessage) {
  for (const BrokenCandidate& broken : BrokenCandidates()) {
    if (broken.Returns) continue;
    EXPECT_EQ(FaultOf(broken.Entry, text_.Data()), broken.ValidateMessage) << broken.Name;
    EXPECT_EQ(CurrentRecoveryPoint.Esp, 0u) << broken.Name << ": recovery point still armed";
    EXPECT_TRUE(SameControlWord(GetX87ControlWord(), ToolControlWord)) << broken.Name;
    EXPECT_EQ(ReadX87State().Tag, 0xFFFF) << broken.Name;
    EXPECT_EQ(SixOnX87(), 6.0) << broken.Name;
    // The next call works as if nothing had happened.
    uint32_t after[5];
    EXPECT_EQ(CallGuardedWithKnownRegisters(reinterpret_cast<const void*>(Broken_InvertsEdi), 'W', text_.Data(), after),
              4u)
        << broken.Name;
    EXPECT_EQ(after[2], 0xD1D1D1D1u) << broken.Name;
  }
}

TEST_F(GuardedCall, ThousandsOfFaultsInARowLeaveNoTrace) {
  for (int i = 0; i < 3000; ++i) {
    const CharPosFunction f = i % 3 == 0 ? Broken_WrecksEsp : i % 3 == 1 ? Broken_IllegalInstruction : Broken_PushesThenFaults;
    EXPECT_THROW(CallCandidate(f, 'W', text_.Data()), EProcessorFault);
  }
  sigset_t mask;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) EXPECT_FALSE(sigismember(&mask, signal)) << signal;
}

// A fault of the tool's own code right after a recovered one still unwinds
// through its frames, destructors included.
TEST_F(GuardedCall, TheToolsOwnFaultsStillUnwindAfterwards) {
  EXPECT_THROW(CallCandidate(Broken_ReadsNull, 'W', nullptr), EProcessorFault);
  int destroyed = 0;
  struct Counted {
    int* count;
    ~Counted() { ++*count; }
  };
  try {
    FaultGuard guard;
    Counted c{&destroyed};
    volatile int* null = nullptr;
    (void)*null;
  } catch (const EProcessorFault& fault) {
    EXPECT_STREQ(fault.what(), "Access violation at address 00000000");
  }
  EXPECT_EQ(destroyed, 1);
}

// A region around a stretch of unguarded calls: a fault anywhere in it comes
// back from the region.
__attribute__((regparm(1))) void CallsThreeTimes(void* argument) {
  auto* candidate = static_cast<CharPosFunction*>(argument);
  for (int i = 0; i < 3; ++i) (*candidate)('W', nullptr);
}

TEST_F(GuardedCall, ARegionEndsWithTheFaultOfAnyCallInside) {
  CharPosFunction candidate = Broken_InvertsEdi;
  CallGuardedRegion(CallsThreeTimes, &candidate);
  candidate = Broken_ReturnsToWildAddress;
  try {
    CallGuardedRegion(CallsThreeTimes, &candidate);
    ADD_FAILURE() << "no fault";
  } catch (const EProcessorFault& fault) {
    EXPECT_STREQ(fault.what(), "Access violation at address 00001000");
  }
  candidate = Broken_LoopsForever;
  EXPECT_THROW(CallGuardedRegion(CallsThreeTimes, &candidate), EProcessorFault);
}

// Arithmetic faults: each comes back with the message that names it, the
// x87 ones under the tool's control word, which unmasks them.
CHARPOS_CC int32_t DividesByZero(uint32_t chr, const char*) {
  volatile uint32_t zero = 0;
  return static_cast<int32_t>(chr / zero);
}
CHARPOS_CC int32_t DividesByZeroOnX87(uint32_t, const char*) {
  asm volatile("fld1\n\tfldz\n\tfdivrp\n\tfwait\n\tfstp %%st(0)" ::: "st");
  return 0;
}
CHARPOS_CC int32_t SquareRootOfMinusOne(uint32_t, const char*) {
  asm volatile("fld1\n\tfchs\n\tfsqrt\n\tfwait\n\tfstp %%st(0)" ::: "st");
  return 0;
}

TEST_F(GuardedCall, ArithmeticFaultsAreNamed) {
  const struct {
    CharPosFunction candidate;
    const char* message;
  } cases[] = {
      {DividesByZero, "Division by zero"},
      {DividesByZeroOnX87, "Floating point division by zero"},
      {SquareRootOfMinusOne, "Invalid floating point operation"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FaultOf(c.candidate, text_.Data()), c.message);
    EXPECT_TRUE(SameControlWord(GetX87ControlWord(), ToolControlWord)) << c.message;
    EXPECT_EQ(ReadX87State().Tag, 0xFFFF) << c.message;
  }
}

// A candidate that takes a while, called again and again for longer than the
// limit: every call returns, so none is ended, however long the whole stretch.
CHARPOS_CC int32_t SpinsBriefly(uint32_t, const char*) {
  volatile uint32_t n = 0;
  for (int i = 0; i < 20000; ++i) n = n + 1;
  return static_cast<int32_t>(n);
}

TEST_F(GuardedCall, OnlyACallThatMakesNoProgressIsEnded) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
  long calls = 0;
  try {
    while (std::chrono::steady_clock::now() < until) {
      EXPECT_EQ(CallCandidate(SpinsBriefly, 'W', text_.Data()), 20000);
      ++calls;
    }
  } catch (const EProcessorFault& fault) {
    ADD_FAILURE() << "ended after " << calls << " calls: " << fault.what();
  }
}

// Each thread has its own recovery point and signal stack.
TEST_F(GuardedCall, WorksOnAnotherThreadToo) {
  std::string message;
  std::thread other([&] {
    PrepareThreadForGuardedCalls();
    SetX87ControlWord(ToolControlWord);
    message = FaultOf(Broken_WrecksEsp, nullptr) + " / " + FaultOf(Broken_LoopsForever, nullptr);
  });
  other.join();
  EXPECT_EQ(message, "Access violation at address 00000000 / Candidate did not return within 1 s");
}

}  // namespace
