/*
 * Checks the pinning of threads to processors against what the kernel reports through
 * sched_getaffinity and sched_getcpu. One group of tests pins the calling thread and compares its
 * mask before and after; the other starts threads with RunPinnedToEachProcessor and looks at their
 * results, at too many threads and at the time limit. Processor numbers are read at run time,
 * because the allowed ones may have gaps.
 */
#include "platform/ProcessorThreads.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sched.h>

#include <atomic>
#include <cerrno>
#include <semaphore>
#include <vector>

#include "platform/Failure.h"

namespace {

// Pid 0 asks for the mask of the calling thread, which is what a pin changes. The processors come
// out in ascending order, and the comparisons below rely on that.
std::vector<int> AffinityOfThisProcess() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  std::vector<int> cpus;
  for (int i = 0; i < CPU_SETSIZE; ++i)
    if (CPU_ISSET(i, &set)) cpus.push_back(i);
  return cpus;
}

uint32_t ProcessorRunningThis() { return static_cast<uint32_t>(sched_getcpu()); }

// Atomic because the started threads count at the same time.
std::atomic<int> runs{0};
uint32_t CountRun() { return static_cast<uint32_t>(++runs); }

TEST(ProcessorThreads, AllowedProcessorsAreTheAffinityMask) {
  EXPECT_EQ(AllowedProcessors(), AffinityOfThisProcess());
}

TEST(ProcessorThreads, APinKeepsTheThreadOnItsProcessorAndGivesTheOldMaskBack) {
  const std::vector<int> before = AffinityOfThisProcess();
  {
    CallingThreadPin pin;
    // A negative number means that no pin was made, and the checks below would then compare
    // against a processor that does not exist.
    ASSERT_GE(pin.Processor(), 0);
    EXPECT_EQ(AffinityOfThisProcess(), std::vector<int>{pin.Processor()});
    EXPECT_EQ(sched_getcpu(), pin.Processor());
  }
  EXPECT_EQ(AffinityOfThisProcess(), before);
}

TEST(ProcessorThreads, APinAvoidsTheProcessorsOfTheOtherThreads) {
  const std::vector<int> before = AffinityOfThisProcess();
  if (before.size() < 2) GTEST_SKIP() << "needs two processors";
  // Whichever processor the thread is on, avoiding it (and one more) moves
  // the pin to the first allowed one that is left.
  const int now = sched_getcpu();
  std::vector<int> avoid{now};
  // A second processor is avoided only if more than two are allowed, so one is always left. With 0
  // to 3 allowed and the thread on 2, `avoid` becomes 2 and 0, and the pin must go to 1.
  for (int p : before)
    if (p != now && avoid.size() < 2 && before.size() > 2) avoid.push_back(p);
  int expected = -1;
  for (int p : before)
    if (expected < 0 && std::find(avoid.begin(), avoid.end(), p) == avoid.end()) expected = p;
  {
    CallingThreadPin pin(avoid);
    EXPECT_EQ(pin.Processor(), expected);
    EXPECT_EQ(AffinityOfThisProcess(), std::vector<int>{expected});
  }
  EXPECT_EQ(AffinityOfThisProcess(), before);
  {
    // Nowhere left to go: the thread stays as it was, unpinned.
    CallingThreadPin pin(before);
    EXPECT_EQ(pin.Processor(), -1);
    EXPECT_EQ(AffinityOfThisProcess(), before);
  }
}

TEST(ProcessorThreads, PinningToAProcessorThatIsNotThereIsRefused) {
  const std::vector<int> before = AffinityOfThisProcess();
  // The two numbers just outside what a cpu_set_t can hold, whose valid range is 0 to CPU_SETSIZE
  // - 1.
  EXPECT_FALSE(PinCallingThread(-1));
  EXPECT_FALSE(PinCallingThread(CPU_SETSIZE));
  EXPECT_EQ(AffinityOfThisProcess(), before);
}

TEST(ProcessorThreads, TheIthThreadRunsOnTheIthAllowedProcessor) {
  const std::vector<int> cpus = AffinityOfThisProcess();
  const std::vector<uint32_t> ran = RunPinnedToEachProcessor(static_cast<uint32_t>(cpus.size()), ProcessorRunningThis, 1000);
  ASSERT_EQ(ran.size(), cpus.size());
  // The index counts allowed processors and is not itself a processor number: with 0 and 2
  // allowed, thread 1 must report 2.
  for (size_t i = 0; i < cpus.size(); ++i) EXPECT_EQ(ran[i], static_cast<uint32_t>(cpus[i])) << "thread " << i;
}

TEST(ProcessorThreads, NoThreadsNoResults) { EXPECT_TRUE(RunPinnedToEachProcessor(0, CountRun, 1000).empty()); }

// More threads than processors: the one without a processor is never
// started, the others have run and been waited for before the error.
TEST(ProcessorThreads, MoreThreadsThanProcessorsIsAnOsErrorAndLeavesNoneBehind) {
  const auto allowed = static_cast<uint32_t>(AffinityOfThisProcess().size());
  // The counter is shared by the whole program, so it is reset before the runs are counted.
  runs = 0;
  try {
    RunPinnedToEachProcessor(allowed + 1, CountRun, 1000);
    ADD_FAILURE() << "accepted " << allowed + 1 << " threads";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Code(), EINVAL);
    EXPECT_THAT(e.what(), testing::StartsWith("SetThreadAffinityMask: "));
  }
  EXPECT_EQ(runs.load(), static_cast<int>(allowed));
}

// Starts closed, so a thread in WaitForGate blocks until the test releases it. It lives outside
// the test because the thread left behind may still use it after the test has returned.
std::binary_semaphore gate{0};
uint32_t WaitForGate() {
  gate.acquire();
  // Gives the permit back, so the gate stays open once it has been opened.
  gate.release();
  return 1;
}

TEST(ProcessorThreads, ThreadsNotEndingInTimeAreAnOsError) {
  try {
    RunPinnedToEachProcessor(1, WaitForGate, 50);
    ADD_FAILURE() << "the wait did not fail";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Code(), ETIMEDOUT);
    EXPECT_THAT(e.what(), testing::StartsWith("WaitForMultipleObjects: "));
  }
  gate.release();  // the thread left behind ends now
}

}  // namespace
