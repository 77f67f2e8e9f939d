// What the tool makes of the counting program's and the plugin's output, the
// sums of a row's counts, the counters' readings (through a fake counter
// source), the refusal of perf_event_open and the cross-check's bound.
#include <gtest/gtest.h>

#include <cerrno>

#include "benchmark/BenchmarkStrings.h"
#include "counts/CrossCheck.h"
#include "counts/EmulatorCounts.h"
#include "counts/PerfCounts.h"
#include "platform/FaultGuard.h"
#include "report/RowCounts.h"

namespace {

// The plugin's block for one row whose call on string i costs a(i) with 'T'
// and b(i) with 'X' (the call instruction included), each call made twice.
std::string Block(uint64_t (*t)(int), uint64_t (*x)(int), int changeAt = 0) {
  std::string text;
  for (int i = 1; i <= BenchmarkStringCount; ++i)
    for (uint64_t (*f)(int) : {t, x})
      for (int repeat = 0; repeat < CountedCallsPerString; ++repeat) {
        const uint64_t n = f(i) + (i == changeAt && repeat == 1 ? 1 : 0);
        text += "c " + std::to_string(n) + " " + std::to_string(n / 4 + 1) + "\n";
      }
  return text + "r\n";
}
uint64_t TCost(int i) { return 10 + 2 * static_cast<uint64_t>(i); }
uint64_t XCost(int i) { return 12 + 2 * static_cast<uint64_t>(i); }

TEST(EmulatorOutput, RowsPairWithTheirBlocks) {
  const std::vector<CountRequest> rows{{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}, {"E", "5"}};
  const std::string plugin = "v 1\n" + Block(TCost, XCost) + "r\n" + Block(TCost, XCost, 7);
  const std::string counter = "ok\tA\nfailed\tB\tPrivileged or illegal instruction\nok\tC\nok\tD\n";
  const std::vector<RowCounts> rowsRead = ReadEmulatorCounts(rows, plugin, counter, "the emulation was killed");
  ASSERT_EQ(rowsRead.size(), 4u);  // E was not reached
  ASSERT_TRUE(rowsRead[0].Counted()) << rowsRead[0].Reason;
  EXPECT_EQ(rowsRead[0].Strings[0].T, TCost(1) - 1);  // the call instruction is not the routine's
  EXPECT_EQ(rowsRead[0].Strings[254].X, XCost(255) - 1);
  EXPECT_EQ(rowsRead[0].Strings[0].BranchesT, TCost(1) / 4);
  EXPECT_EQ(rowsRead[0].AlignmentDigit, "1");
  EXPECT_FALSE(rowsRead[1].Counted());
  EXPECT_NE(rowsRead[1].Reason.find("Privileged or illegal instruction"), std::string::npos);
  EXPECT_FALSE(rowsRead[2].Counted());
  EXPECT_NE(rowsRead[2].Reason.find("string 7 with 'T'"), std::string::npos) << rowsRead[2].Reason;
  EXPECT_FALSE(rowsRead[3].Counted());
  EXPECT_NE(rowsRead[3].Reason.find("the emulation was killed"), std::string::npos) << rowsRead[3].Reason;
}

TEST(EmulatorOutput, ALineOutOfTurnOrAShortBlockIsNoCount) {
  const std::vector<CountRequest> rows{{"A", "1"}, {"B", "2"}};
  const std::vector<RowCounts> read = ReadEmulatorCounts(rows, "v 1\nc 5 1\nr\n" + Block(TCost, XCost), "ok\tA\nok\tZ\n", "");
  ASSERT_EQ(read.size(), 2u);
  EXPECT_NE(read[0].Reason.find("saw 1 calls of the 1020"), std::string::npos) << read[0].Reason;
  EXPECT_NE(read[1].Reason.find("out of turn"), std::string::npos) << read[1].Reason;
}

TEST(RowCountsSums, SummedAsTheBenchmarkValueSumsTimes) {
  RowCounts c;
  c.Strings = {{10, 20, 1, 2}, {30, 30, 3, 3}, {3, 0, 1, std::nullopt}};
  EXPECT_DOUBLE_EQ(CountValue(c), 30.0 / 1 + 60.0 / 2 + 3.0 / 3);
  EXPECT_DOUBLE_EQ(InstructionsPerCall(c), 93.0 / 6);
  EXPECT_FALSE(BranchesPerCall(c));  // one string without its branches
  c.Strings.pop_back();
  EXPECT_DOUBLE_EQ(*BranchesPerCall(c), 9.0 / 4);
  EXPECT_DOUBLE_EQ(InstructionsPerCall(RowCounts{}), 0);
}

// A fake processor: the routine below costs 3 + 2 x length instructions
// (half of them branches), the empty one 1, and every reading of the
// counters 11 more after it is taken; now and then an interrupt adds 500.
uint64_t fakeInstructions = 0, fakeBranches = 0;
int readsUntilInterrupt = 0;
bool readFails = false;

extern "C" CHARPOS_CC int32_t FakeRoutine(uint32_t, const char* str) {
  const uint64_t cost = 3 + 2 * static_cast<uint64_t>(reinterpret_cast<const int32_t*>(str)[-1]);
  fakeInstructions += cost;
  fakeBranches += cost / 2;
  return 0;
}
extern "C" CHARPOS_CC int32_t FakeEmpty(uint32_t, const char*) {
  fakeInstructions += 1;
  fakeBranches += 1;
  return 0;
}

class FakeSource : public CounterSource {
 public:
  bool Read(uint64_t& instructions, uint64_t& branches) override {
    if (readFails) return false;
    instructions = fakeInstructions;
    branches = fakeBranches;
    fakeInstructions += 11;
    fakeBranches += 2;
    if (--readsUntilInterrupt == 0) fakeInstructions += 500;
    return true;
  }
};

TEST(PerfCounts, ReadingsLessTheirOwnCostGiveTheRoutinesCount) {
  BuildBenchmarkStrings();
  InstallFaultHandlers();
  FakeSource source;
  readFails = false;
  readsUntilInterrupt = 3;
  const RowCounts c = CountWithCounters(source, FakeRoutine, BenchmarkStrings, FakeEmpty, 1, 1);
  ASSERT_EQ(c.Strings.size(), static_cast<size_t>(BenchmarkStringCount));
  EXPECT_EQ(c.Method, "perf_event");
  for (int i = 1; i <= BenchmarkStringCount; ++i) {
    const uint64_t cost = 3 + 2 * static_cast<uint64_t>(BenchmarkStrings[i - 1].Length());
    EXPECT_EQ(c.Strings[i - 1].T, cost) << "string " << i;
    EXPECT_EQ(c.Strings[i - 1].X, cost) << "string " << i;
    EXPECT_EQ(c.Strings[i - 1].BranchesT, cost / 2) << "string " << i;
  }
  readFails = true;
  EXPECT_THROW(CountWithCounters(source, FakeRoutine, BenchmarkStrings, FakeEmpty, 1, 1), EFailure);
}

TEST(PerfCounts, RefusalSaysWhatTheErrorMeans) {
  struct Case {
    int Error;
    const char* Says;
  } cases[] = {{ENOENT, "no hardware performance counters"},
               {EACCES, "perf_event_paranoid"},
               {ENOSYS, "no performance events"}};
  for (const Case& c : cases) {
    const std::string text = PerfUnavailableText(c.Error);
    EXPECT_EQ(text.rfind("perf_event_open of the instructions counter failed: ", 0), 0u) << text;
    EXPECT_NE(text.find(c.Says), std::string::npos) << text;
  }
  // Here: either the counters open, or the reason is one of those texts.
  std::string reason;
  if (!OpenPerfCounters(reason)) {
    EXPECT_EQ(reason.rfind("perf_event_open of the instructions counter failed: ", 0), 0u) << reason;
  }
}

TEST(CrossCheck, OnlyAFigureFasterThanEightPerCycleAtBoostIsFlagged) {
  struct Case {
    double Instructions, Ns, ClockMHz;
    bool Flagged;
  } cases[] = {
      {120, 1.0, 1000, true},     // 120 in 1 ns at 1 GHz: 120 per cycle
      {120, 10.0, 1000, false},   // 12 per cycle at 1 GHz, 8 at the 1.5 GHz boost: allowed
      {120, 9.9, 1000, true},     // just below what 8 per cycle at 1.5 GHz allow
      {120, 1.0, 0, false},       // clock not known
      {120, 0, 1000, false},      // figure not known
  };
  for (const Case& c : cases)
    EXPECT_EQ(FigureBelowInstructions(c.Instructions, c.Ns, c.ClockMHz), c.Flagged ? FigureBelowInstructionsText : "")
        << c.Instructions << " in " << c.Ns << " ns at " << c.ClockMHz << " MHz";
  EXPECT_DOUBLE_EQ(LeastNanosecondsPerCall(120, 1000), 10.0);
}

}  // namespace
