/*
 * Raises real processor faults and checks that inside a guard they arrive as EProcessorFault,
 * while outside every guard they still end the process. After a caught fault, destructors must
 * have run, the fault signals must be unblocked and the tool's x87 control word must be in force.
 * The fixture loads that word before each of its tests, since the x87 fault is only raised while
 * its exception is unmasked.
 */
#include "platform/FaultGuard.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "platform/X87.h"

namespace {

// The callers drop the value, so the volatile access is what keeps the compiler from removing the
// read.
__attribute__((noinline)) int ReadThrough(const volatile int* p) { return *p; }

__attribute__((noinline)) void IllegalInstruction() { asm volatile("ud2"); }

// 0/0 on the x87 unit under the tool's control word: the invalid-operation
// exception is unmasked, so the next x87 instruction raises it.
__attribute__((noinline)) double InvalidOperation() {
  volatile double zero = 0;
  double result;
  asm volatile("fldl %1\n\tfdiv %%st(0), %%st(0)\n\tfstpl %0\n\tfwait" : "=m"(result) : "m"(zero));
  return result;
}

struct UnderToolControlWord : ::testing::Test {
  void SetUp() override { SetX87ControlWord(ToolControlWord); }
  // The control word belongs to the thread and would otherwise carry over into the next test.
  void TearDown() override { SetX87ControlWord(DefaultControlWord); }
};

// Runs `f` under a guard and returns the fault's message, or "no fault" when `f` returns normally.
template <class F>
std::string FaultText(F&& f) {
  try {
    RunGuarded([&] {
      f();
      return 0;
    });
  } catch (const EProcessorFault& fault) {
    return fault.what();
  }
  return "no fault";
}

TEST_F(UnderToolControlWord, FaultsComeBackAsExceptionsWithTheirMessages) {
  struct Case {
    const char* what;
    void (*raise)();
    const char* message;
  } cases[] = {
      {"null read", [] { ReadThrough(nullptr); }, "Access violation at address 00000000"},
      {"read at 0x10", [] { ReadThrough(reinterpret_cast<const int*>(0x10)); }, "Access violation at address 00000010"},
      {"illegal instruction", [] { IllegalInstruction(); }, "Privileged or illegal instruction"},
      {"x87 invalid operation", [] { InvalidOperation(); }, "Invalid floating point operation"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FaultText(c.raise), c.message) << c.what;
    // Afterwards the unit is clean and the tool's control word is in force.
    EXPECT_TRUE(SameControlWord(GetX87ControlWord(), ToolControlWord)) << c.what << ": " << std::hex
                                                                       << GetX87ControlWord();
    // The volatile operands keep the compiler from folding the product, so it is really computed
    // after the fault.
    volatile double a = 2, b = 3;
    EXPECT_EQ(a * b, 6.0) << c.what;
  }
}

TEST_F(UnderToolControlWord, ThousandsOfFaultsInARowLeaveNoTrace) {
  int destroyed = 0;
  struct Counted {
    int* count;
    ~Counted() { ++*count; }
  };
  for (int i = 0; i < 6000; ++i) {
    try {
      // The guard is declared before the counter object, so unwinding destroys the counter object
      // while the guard still exists. The three kinds of fault take turns, 2000 of each.
      FaultGuard guard;
      Counted c{&destroyed};
      if (i % 3 == 0) ReadThrough(nullptr);
      else if (i % 3 == 1) IllegalInstruction();
      else InvalidOperation();
    } catch (const EProcessorFault&) {
    }
  }
  // Every frame between the fault and the catch was unwound properly.
  EXPECT_EQ(destroyed, 6000);
  sigset_t mask;
  // With a null new set the call only reads the mask. A signal is normally blocked while its
  // handler runs, so leaving a handler by an exception could leave it blocked, and the next such
  // fault would then kill the process.
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) EXPECT_FALSE(sigismember(&mask, signal)) << signal;
}

// The first read must be caught inside and leave the outer guard working. Had the first fault gone
// straight to the outer catch, `inner` would be 0.
TEST_F(UnderToolControlWord, NestedGuardsCatchAtTheInnermost) {
  int inner = 0, outer = 0;
  try {
    FaultGuard outerGuard;
    try {
      FaultGuard innerGuard;
      ReadThrough(nullptr);
    } catch (const EProcessorFault&) {
      ++inner;
    }
    ReadThrough(nullptr);  // the outer guard still holds
  } catch (const EProcessorFault&) {
    ++outer;
  }
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(outer, 1);
}

TEST(FaultGuardDeathTest, AFaultOutsideEveryGuardStillEndsTheProcess) {
  // With the handlers in place, the test shows that they pass an unguarded fault on as the
  // original signal. Each EXPECT_EXIT body runs in a child process, so the test program itself
  // survives.
  InstallFaultHandlers();
  EXPECT_EXIT(ReadThrough(nullptr), ::testing::KilledBySignal(SIGSEGV), "");
  EXPECT_EXIT(IllegalInstruction(), ::testing::KilledBySignal(SIGILL), "");
}

TEST(X87ControlWordScope, LoadsAWordAndRestoresThePreviousOne) {
  SetX87ControlWord(DefaultControlWord);
  {
    X87ControlWordScope scope(ToolControlWord);
    EXPECT_TRUE(SameControlWord(GetX87ControlWord(), ToolControlWord));
    {
      X87ControlWordScope inner(DefaultControlWord);
      EXPECT_TRUE(SameControlWord(GetX87ControlWord(), DefaultControlWord));
    }
    EXPECT_TRUE(SameControlWord(GetX87ControlWord(), ToolControlWord));
  }
  EXPECT_TRUE(SameControlWord(GetX87ControlWord(), DefaultControlWord));
}

}  // namespace
