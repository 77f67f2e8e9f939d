// The steadier figure with a counter whose speed changes between measurements.
#include "benchmark/StableFigure.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "candidates/CandidateRegistry.h"
#include "benchmark/BenchmarkCounter.h"
#include "benchmark/BenchmarkStrings.h"
#include "benchmark/TimingCore.h"
#include "platform/Environment.h"
#include "platform/Failure.h"
#include "platform/FaultGuard.h"
#include "platform/X87.h"
#include "tests/benchmark/FixtureCandidates.h"

namespace {

constexpr int64_t Frequency = 1000000000;
constexpr int64_t TicksPerCharacter = 1;

// The fake machine: every call on string s costs length(s) x
// TicksPerCharacter ticks at full speed, times the slowdown (per mille) that
// the schedule gives the measurement's index. Every measuring thread has its
// own fake processor.
thread_local int32_t lastLength = 0;
thread_local int64_t calls = 0;
thread_local int64_t now = 0;
thread_local int64_t reads = 0;
int64_t (*slowdownPerMille)(int64_t measurement) = nullptr;
// Helper threads run at this slowdown throughout, when set.
int64_t helperSlowdownPerMille = 0;
std::thread::id mainThread;

CHARPOS_CC int32_t LengthRecordingCandidate(uint32_t, const char* str) {
  lastLength = reinterpret_cast<const int32_t*>(str)[-1];
  ++calls;
  return 1;
}

bool ReadFakeCounter(int64_t& ticks) {
  // Odd reads end a measurement: by then the candidate has seen its string.
  if (reads % 2 == 1) {
    const bool helper = std::this_thread::get_id() != mainThread && helperSlowdownPerMille != 0;
    now += calls * lastLength * TicksPerCharacter * (helper ? helperSlowdownPerMille : slowdownPerMille(reads / 2)) /
           1000;
  }
  calls = 0;
  ++reads;
  ticks = now;
  return true;
}
bool ReadFakeFrequency(int64_t& ticksPerSecond) {
  ticksPerSecond = Frequency;
  return true;
}

int64_t FullSpeed(int64_t) { return 1000; }
int64_t SlowThroughout(int64_t) { return 2100; }
// Whole passes slow, one at full speed.
int64_t SlowPassesButTheThird(int64_t m) {
  static const int64_t perPass[] = {1700, 1300, 1000, 2000, 1500, 1200};
  return perPass[(m / BenchmarkStringCount) % 6];
}
// Slow and fast in stretches that do not line up with the passes; the last
// pass runs at full speed.
int64_t StretchesThenFastLastPass(int64_t m) {
  if (m >= (StablePassCount - 1) * BenchmarkStringCount) return 1000;
  return (m / 97) % 2 ? 1000 : 2400;
}
// A slow phase over the first third of every pass, which in the timing run's
// back-to-back measurements covers whole strings.
int64_t SlowFirstThirdOfEachPass(int64_t m) {
  return m % BenchmarkStringCount < BenchmarkStringCount / 3 ? 1800 : 1000;
}

class StableFigureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mainThread = std::this_thread::get_id();
    helperSlowdownPerMille = 0;
    BuildBenchmarkStrings();
    saved_ = CurrentCandidate;
    CurrentCandidate = LengthRecordingCandidate;
  }
  void TearDown() override { CurrentCandidate = saved_; }

  static StableFigure Measure(int64_t (*schedule)(int64_t), const std::vector<int>& helpers = {}) {
    slowdownPerMille = schedule;
    reads = 0;
    ScopedBenchmarkCounter counter({ReadFakeCounter, ReadFakeFrequency});
    FaultGuard guard;
    return TimeStableFigure(ReadBenchmarkFrequency(), StablePassCount, helpers);
  }
  static double TimingRunValue(int64_t (*schedule)(int64_t)) {
    slowdownPerMille = schedule;
    reads = 0;
    ScopedBenchmarkCounter counter({ReadFakeCounter, ReadFakeFrequency});
    FaultGuard guard;
    return TimeCurrentCandidate(ReadBenchmarkFrequency(), nullptr).Total;
  }

  X87ControlWordScope toolControlWord_{ToolControlWord};
  CharPosFunction saved_ = nullptr;
};

TEST_F(StableFigureTest, FullSpeedGivesTheLengthsOfTheStrings) {
  const StableFigure figure = Measure(FullSpeed);
  ASSERT_EQ(figure.Points.size(), 255u);
  EXPECT_EQ(figure.Passes, StablePassCount);
  double total = 0;
  for (int i = 1; i <= 255; ++i) {
    const int length = i + (i - 1) % 17;
    const double point = 30000.0 * 80000 * length * TicksPerCharacter / Frequency;
    EXPECT_DOUBLE_EQ(figure.Points[i - 1], point) << "string " << i;
    total += point / i;
  }
  EXPECT_DOUBLE_EQ(figure.Total, total);
  // A machine at one steady speed gives the value of the timing run.
  EXPECT_DOUBLE_EQ(figure.Total, TimingRunValue(FullSpeed));
}

TEST_F(StableFigureTest, SpeedChangesBetweenMeasurementsDoNotMoveTheFigure) {
  const StableFigure steady = Measure(FullSpeed);
  const StableFigure steadyValue{TimingRunValue(FullSpeed), {}, 0};
  struct Case {
    const char* name;
    int64_t (*schedule)(int64_t);
  } cases[] = {
      {"slow passes but one", SlowPassesButTheThird},
      {"stretches out of step with the passes", StretchesThenFastLastPass},
      {"slow first third of each pass", SlowFirstThirdOfEachPass},
  };
  for (const Case& c : cases) {
    const StableFigure figure = Measure(c.schedule);
    EXPECT_DOUBLE_EQ(figure.Total, steady.Total) << c.name;
    EXPECT_EQ(figure.Points, steady.Points) << c.name;
  }
  // The same phases move the timing run's value, which measures each string
  // three times in a row: the fake machine does slow down.
  EXPECT_GT(TimingRunValue(SlowFirstThirdOfEachPass), steadyValue.Total * 1.05);
}

TEST_F(StableFigureTest, AProcessorSlowThroughoutDoesNotMoveTheFigureWhileAnotherIsFast) {
  const StableFigure steady = Measure(FullSpeed);
  const std::vector<int> helpers = {CurrentProcessor(), CurrentProcessor()};
  // The calling thread's processor is slow all along, the helpers' are not.
  helperSlowdownPerMille = 1000;
  const StableFigure slowOwn = Measure(SlowThroughout, helpers);
  EXPECT_EQ(slowOwn.Passes, 3 * StablePassCount);
  EXPECT_DOUBLE_EQ(slowOwn.Total, steady.Total);
  EXPECT_EQ(slowOwn.Points, steady.Points);
  // The helpers slow all along, the calling thread's processor changing speed.
  helperSlowdownPerMille = 1900;
  const StableFigure slowHelpers = Measure(SlowPassesButTheThird, helpers);
  EXPECT_DOUBLE_EQ(slowHelpers.Total, steady.Total);
  // Alone on a processor that is slow all along, the figure cannot know.
  helperSlowdownPerMille = 0;
  EXPECT_NEAR(Measure(SlowThroughout).Total, steady.Total * 2.1, steady.Total * 1e-9);
}

// "The calling processor" must be the same for the function and for the
// checks: a look during which the thread moved to another processor is taken
// again.
TEST_F(StableFigureTest, HelperProcessorsAreAllowedOnesSpreadOut) {
  const std::vector<int> allowed = AllowedProcessors();
  int own = -1;
  std::vector<int> helpers, all;
  for (int attempt = 0; attempt < 100; ++attempt) {
    own = CurrentProcessor();
    helpers = StableHelperProcessors(2);
    // Asked for as many as there are processors: every other allowed one.
    all = StableHelperProcessors(static_cast<int>(allowed.size()));
    if (CurrentProcessor() == own) break;
  }
  EXPECT_EQ(helpers.size(), std::min<size_t>(2, allowed.size() - 1));
  for (int h : helpers) {
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), h), allowed.end()) << h;
    EXPECT_NE(h, own);
  }
  EXPECT_EQ(std::set<int>(helpers.begin(), helpers.end()).size(), helpers.size());
  std::set<int> others(allowed.begin(), allowed.end());
  others.erase(own);
  EXPECT_EQ(std::set<int>(all.begin(), all.end()), others);
  EXPECT_EQ(all.size(), others.size());
  EXPECT_TRUE(StableHelperProcessors(0).empty());
}

TEST_F(StableFigureTest, EveryPassVisitsEveryStringOnceInItsOwnOrder) {
  const auto orders = StablePassOrders(StablePassCount);
  ASSERT_EQ(orders.size(), static_cast<size_t>(StablePassCount));
  std::set<std::vector<int>> distinct;
  for (const auto& order : orders) {
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 255; ++i) ASSERT_EQ(sorted[i], i);
    distinct.insert(order);
  }
  EXPECT_EQ(distinct.size(), orders.size());
  EXPECT_EQ(StablePassOrders(StablePassCount), orders);  // the same for every candidate
  EXPECT_NE(StablePassOrders(StablePassCount, 1), orders);  // another for each processor
  EXPECT_EQ(StablePassOrders(StablePassCount, 1), StablePassOrders(StablePassCount, 1));
}

TEST_F(StableFigureTest, FigureTakesTheLeastOfEachStringOverThePasses) {
  StablePasses passes;
  passes.Elapsed.assign(3, std::vector<int64_t>(255, 5000));
  passes.Elapsed[0][0] = 2000;  // string 1: least in the first pass
  passes.Elapsed[2][0] = 3000;
  passes.Elapsed[1][1] = 4000;  // string 2: least in the second
  passes.Elapsed[2][254] = 1000;  // string 255: least in the last
  // Counts of 4000 + 4000 calls stand for ten times as much: 40000 + 40000.
  const StableFigure figure = StableFigureOf(passes, 1000);
  EXPECT_DOUBLE_EQ(figure.Points[0], 30000.0 * 20);
  EXPECT_DOUBLE_EQ(figure.Points[1], 30000.0 * 40);
  EXPECT_DOUBLE_EQ(figure.Points[2], 30000.0 * 50);
  EXPECT_DOUBLE_EQ(figure.Points[254], 30000.0 * 10);
  double total = 0;
  for (int i = 1; i <= 255; ++i) total += figure.Points[i - 1] / i;
  EXPECT_NEAR(figure.Total, total, total * 1e-12);
  EXPECT_EQ(figure.Passes, 3);
}

TEST_F(StableFigureTest, UnusableMeasurementsAreRefused) {
  StablePasses none;
  EXPECT_THROW(StableFigureOf(none, 1000), EFailure);
  StablePasses shortPass;
  shortPass.Elapsed.assign(2, std::vector<int64_t>(255, 1));
  shortPass.Elapsed[1].pop_back();
  EXPECT_THROW(StableFigureOf(shortPass, 1000), EFailure);
  StablePasses fine;
  fine.Elapsed.assign(1, std::vector<int64_t>(255, 1));
  EXPECT_THROW(StableFigureOf(fine, 0), EFailure);
  EXPECT_THROW(StableFigureOf(fine, -5), EFailure);
}

TEST_F(StableFigureTest, CounterFailureAndFaultsEndTheMeasurement) {
  {
    ScopedBenchmarkCounter counter(FailingCounter());
    FaultGuard guard;
    EXPECT_THROW(MeasureStablePasses(2), EFailure);
    EXPECT_THROW(MeasureStablePasses(2, {CurrentProcessor()}), EFailure);
  }
  CurrentCandidate = FaultingCandidate;
  ScopedBenchmarkCounter counter(KnownTicksCounter({Frequency, 10}));
  FaultGuard guard;
  EXPECT_THROW(MeasureStablePasses(2), EProcessorFault);
  EXPECT_THROW(MeasureStablePasses(2, {CurrentProcessor()}), EProcessorFault);
}

}  // namespace
