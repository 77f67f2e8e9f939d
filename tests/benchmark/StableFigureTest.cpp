// The steadier figure with a counter whose speed changes between measurements:
// what it measures, how long it measures, and when it says it is unsure.
#include "benchmark/StableFigure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
// A candidate's cost: ten for a slow one.
int64_t TicksPerCharacter = 1;
// Of the fake machine: a pass at full speed takes some 0.28 s.
constexpr double Budget = 6;

// The fake machine: every call on string s costs length(s) x
// TicksPerCharacter ticks at full speed, times the slowdown (per mille) that
// the schedule gives the measurement's index. Every measuring thread has its
// own fake processor.
thread_local int32_t lastLength = 0;
thread_local int64_t calls = 0;
thread_local int64_t now = 0;
thread_local int64_t reads = 0;
// Measurements of the candidate so far: the schedule's index. The drift
// reference's measurements call no candidate and do not count.
thread_local int64_t measurements = 0;
// Set by the drift reference a test installs: that measurement is charged at
// the schedule's speed of the moment but is no measurement of the schedule.
thread_local bool referenceCalled = false;
int64_t (*slowdownPerMille)(int64_t measurement) = nullptr;
// Helper threads run at this slowdown throughout, when set.
int64_t helperSlowdownPerMille = 0;
std::thread::id mainThread;

CHARPOS_CC int32_t LengthRecordingCandidate(uint32_t, const char* str) {
  lastLength = reinterpret_cast<const int32_t*>(str)[-1];
  ++calls;
  return 1;
}
CHARPOS_CC int32_t LengthRecordingReference(uint32_t, const char* str) {
  referenceCalled = true;
  return LengthRecordingCandidate(0, str);
}

bool ReadFakeCounter(int64_t& ticks) {
  // Odd reads end a measurement: by then the candidate has seen its string.
  if (reads % 2 == 1 && calls > 0) {
    const bool helper = std::this_thread::get_id() != mainThread && helperSlowdownPerMille != 0;
    now += calls * lastLength * TicksPerCharacter * (helper ? helperSlowdownPerMille : slowdownPerMille(measurements)) /
           1000;
    if (!referenceCalled) ++measurements;
  }
  referenceCalled = false;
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
// Busy throughout: every pass at a speed of its own, no two alike, so
// whichever stretch of time holds the fastest pass decides the figure.
int64_t BusyThroughout(int64_t m) { return 1300 + 37 * ((m / BenchmarkStringCount * 7919) % 101); }
// Busy for seven passes (5.1 s), then at full speed: fast only in the last
// stretch of the first budget.
int64_t BusyFirst(int64_t m) { return m < 7 * BenchmarkStringCount ? BusyThroughout(m) : 1000; }
// Whole passes slow, one at full speed.
int64_t SlowPassesButTheThird(int64_t m) {
  static const int64_t perPass[] = {1700, 1300, 1000, 2000, 1500, 1200};
  return perPass[(m / BenchmarkStringCount) % 6];
}
// Slow and fast in stretches that do not line up with the passes; the sixth
// pass runs at full speed.
int64_t StretchesThenFastSixthPass(int64_t m) {
  if (m / BenchmarkStringCount == 5) return 1000;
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
    TicksPerCharacter = 1;
    BuildBenchmarkStrings();
    saved_ = CurrentCandidate;
    CurrentCandidate = LengthRecordingCandidate;
    savedReference_ = StableReference;
    ForgetStableReferenceLevel();
  }
  void TearDown() override {
    CurrentCandidate = saved_;
    StableReference = savedReference_;
    ForgetStableReferenceLevel();
  }

  static StableFigure Measure(int64_t (*schedule)(int64_t), const std::vector<int>& helpers = {},
                              StableBudget budget = {Budget, StableMostBudgets}) {
    slowdownPerMille = schedule;
    reads = 0;
    measurements = 0;
    ScopedBenchmarkCounter counter({ReadFakeCounter, ReadFakeFrequency});
    FaultGuard guard;
    return TimeStableFigure(ReadBenchmarkFrequency(), budget, helpers);
  }
  static double TimingRunValue(int64_t (*schedule)(int64_t)) {
    slowdownPerMille = schedule;
    reads = 0;
    measurements = 0;
    ScopedBenchmarkCounter counter({ReadFakeCounter, ReadFakeFrequency});
    FaultGuard guard;
    return TimeCurrentCandidate(ReadBenchmarkFrequency(), nullptr).Total;
  }

  X87ControlWordScope toolControlWord_{ToolControlWord};
  CharPosFunction saved_ = nullptr;
  CharPosFunction savedReference_ = nullptr;
};

TEST_F(StableFigureTest, FullSpeedGivesTheLengthsOfTheStrings) {
  const StableFigure figure = Measure(FullSpeed);
  ASSERT_EQ(figure.Points.size(), 255u);
  double total = 0, lengths = 0;
  for (int i = 1; i <= 255; ++i) {
    const int length = i + (i - 1) % 17;
    const double point = 30000.0 * 80000 * length * TicksPerCharacter / Frequency;
    EXPECT_DOUBLE_EQ(figure.Points[i - 1], point) << "string " << i;
    total += point / i;
    lengths += length;
  }
  EXPECT_DOUBLE_EQ(figure.Total, total);
  // A tick is a nanosecond and a call costs a tick per character.
  EXPECT_NEAR(NanosecondsPerCall(figure), lengths / 255, 1e-9);
  // Every stretch of a steady machine gives the same figure: settled at once.
  EXPECT_NEAR(figure.ErrorPercent.value_or(-1), 0, 1e-9);
  EXPECT_TRUE(figure.Settled);
  EXPECT_EQ(figure.Budgets, 1);
  EXPECT_EQ(figure.Stretches, StableStretchesPerBudget);
  // A machine at one steady speed gives the value of the timing run.
  EXPECT_DOUBLE_EQ(figure.Total, TimingRunValue(FullSpeed));
}

TEST_F(StableFigureTest, SpeedChangesBetweenMeasurementsDoNotMoveTheFigure) {
  const StableFigure steady = Measure(FullSpeed);
  const double steadyValue = TimingRunValue(FullSpeed);
  struct Case {
    const char* name;
    int64_t (*schedule)(int64_t);
  } cases[] = {
      {"slow passes but one", SlowPassesButTheThird},
      {"stretches out of step with the passes", StretchesThenFastSixthPass},
      {"slow first third of each pass", SlowFirstThirdOfEachPass},
  };
  for (const Case& c : cases) {
    const StableFigure figure = Measure(c.schedule);
    EXPECT_DOUBLE_EQ(figure.Total, steady.Total) << c.name;
    EXPECT_EQ(figure.Points, steady.Points) << c.name;
  }
  // The same phases move the timing run's value, which measures each string
  // three times in a row: the fake machine does slow down.
  EXPECT_GT(TimingRunValue(SlowFirstThirdOfEachPass), steadyValue * 1.05);
}

TEST_F(StableFigureTest, AProcessorSlowThroughoutDoesNotMoveTheFigureWhileAnotherIsFast) {
  const StableFigure steady = Measure(FullSpeed);
  const std::vector<int> helpers = {CurrentProcessor(), CurrentProcessor()};
  // The calling thread's processor is slow all along, the helpers' are not.
  helperSlowdownPerMille = 1000;
  const StableFigure slowOwn = Measure(SlowThroughout, helpers);
  EXPECT_GT(slowOwn.Passes, 2 * Measure(FullSpeed).Passes);  // the helpers' passes count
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

TEST_F(StableFigureTest, ASlowAndAFastCandidateSpendTheSameWallTime) {
  const StableFigure fast = Measure(FullSpeed);
  TicksPerCharacter = 10;
  const StableFigure slow = Measure(FullSpeed);
  for (const StableFigure* f : {&fast, &slow}) {
    EXPECT_GE(f->Seconds, Budget);
    // The last pass stops when the time is up, within one measurement
    // (8000 calls on at most 271 characters).
    EXPECT_LE(f->Seconds, Budget + 8000.0 * 271 * TicksPerCharacter / Frequency);
    EXPECT_EQ(f->Budgets, 1);
  }
  EXPECT_NEAR(slow.Total, fast.Total * 10, fast.Total * 1e-9);
  EXPECT_GE(fast.Passes, 6 * slow.Passes);
  EXPECT_GE(slow.Passes, 2);
}

TEST_F(StableFigureTest, AMachineBusyThroughoutIsUnsettledAfterTheMostBudgets) {
  struct Case {
    const char* name;
    int64_t (*schedule)(int64_t);
    int budgets;
    bool settled;
  } cases[] = {
      {"steady", FullSpeed, 1, true},
      {"slow throughout, but steady", SlowThroughout, 1, true},
      {"busy throughout", BusyThroughout, StableMostBudgets, false},
      {"busy for the first budget", BusyFirst, 2, true},
  };
  for (const Case& c : cases) {
    const StableFigure f = Measure(c.schedule);
    EXPECT_EQ(f.Budgets, c.budgets) << c.name;
    EXPECT_EQ(f.Settled, c.settled) << c.name;
    EXPECT_EQ(f.Settled, f.ErrorPercent.value_or(100) <= StableSettledPercent) << c.name;
    EXPECT_GE(f.Seconds, Budget * c.budgets) << c.name;
    EXPECT_LT(f.Seconds, (Budget + 0.05) * c.budgets) << c.name;
    EXPECT_EQ(f.Stretches, StableStretchesPerBudget * c.budgets) << c.name;
  }
  // Passes at speeds at least 3.7 % apart: leaving out the stretch with the
  // fastest one raises the figure by that much.
  EXPECT_GT(Measure(BusyThroughout).ErrorPercent.value_or(0), 3.6);
  // Told not to go on, it says so after one budget.
  const StableFigure once = Measure(BusyThroughout, {}, {Budget, 1});
  EXPECT_EQ(once.Budgets, 1);
  EXPECT_FALSE(once.Settled);
  EXPECT_LT(once.Seconds, Budget + 0.05);
}

// The reference meets the machine in the same moments as the candidate, so
// a machine slower throughout (which no stretch of one figure can see) moves
// the figure as measured but not the figure put at the level of the first.
TEST_F(StableFigureTest, ADriftOfTheMachineBetweenFiguresFallsOutAtTheReferenceLevel) {
  StableReference = LengthRecordingReference;
  const StableFigure steady = PutAtReferenceLevel(Measure(FullSpeed));
  // String 64 is 76 characters long: 76 ticks, one nanosecond each, per call.
  EXPECT_NEAR(steady.ReferenceNs.value_or(0), 76, 1e-9);
  EXPECT_EQ(StableReferenceLevel(), steady.ReferenceNs);
  EXPECT_DOUBLE_EQ(steady.ReferenceScale, 1);
  EXPECT_DOUBLE_EQ(steady.Total, steady.RawTotal);
  EXPECT_DOUBLE_EQ(steady.Total, TimingRunValue(FullSpeed));

  const StableFigure slow = PutAtReferenceLevel(Measure(SlowThroughout));
  EXPECT_NEAR(slow.RawTotal, steady.Total * 2.1, steady.Total * 1e-9);
  EXPECT_NEAR(slow.ReferenceScale, 1 / 2.1, 1e-12);
  EXPECT_NEAR(slow.Total, steady.Total, steady.Total * 1e-9);
  for (int i = 0; i < 255; ++i) EXPECT_NEAR(slow.Points[i], steady.Points[i], steady.Points[i] * 1e-9) << "string " << i + 1;
  EXPECT_NEAR(NanosecondsPerCall(slow), NanosecondsPerCall(steady), 1e-9);
  // The scaling leaves what the measurement knows of itself alone.
  EXPECT_TRUE(slow.Settled);
  EXPECT_EQ(StableReferenceLevel(), steady.ReferenceNs);  // the first figure's level stays

  // A slow first figure sets a slow level: later figures are put there too,
  // so that the figures of one command compare.
  ForgetStableReferenceLevel();
  const StableFigure slowFirst = PutAtReferenceLevel(Measure(SlowThroughout));
  EXPECT_DOUBLE_EQ(slowFirst.Total, slowFirst.RawTotal);
  const StableFigure fastLater = PutAtReferenceLevel(Measure(FullSpeed));
  EXPECT_NEAR(fastLater.Total, slowFirst.Total, slowFirst.Total * 1e-9);
  EXPECT_NEAR(fastLater.ReferenceScale, 2.1, 1e-9);
}

TEST_F(StableFigureTest, TheReferenceIsMeasuredAfterEveryFourthMeasurementOnEveryThread) {
  StableReference = LengthRecordingReference;
  slowdownPerMille = FullSpeed;
  reads = 0;
  measurements = 0;
  ScopedBenchmarkCounter counter({ReadFakeCounter, ReadFakeFrequency});
  FaultGuard guard;
  const StablePasses own = MeasureStablePasses(Frequency, {Budget, 1});
  const StablePasses all = MeasureStablePasses(Frequency, {Budget, 1}, {CurrentProcessor(), CurrentProcessor()});
  for (const StablePasses* passes : {&own, &all}) {
    size_t measured = 0;
    for (const auto& pass : passes->Elapsed)
      measured += static_cast<size_t>(std::count_if(pass.begin(), pass.end(), [](int64_t e) { return e >= 0; }));
    const size_t threads = passes->Processors.size() + 1;
    // Each thread's count rounded down to fours.
    EXPECT_LE(passes->Reference.size(), measured / StableReferenceEvery);
    EXPECT_GE(passes->Reference.size(), measured / StableReferenceEvery - threads);
    for (const int64_t r : passes->Reference) EXPECT_EQ(r, 2 * StableReferenceCallCount * 76);
  }
  EXPECT_GT(all.Reference.size(), 2 * own.Reference.size());
}

// A figure busy most of the time has high leasts for many strings; one
// quiet moment of the reference must not put it low.
TEST_F(StableFigureTest, TheReferenceTimeIsTheMeanOfItsGroupsLeasts) {
  StablePasses passes;
  passes.Elapsed.assign(1, std::vector<int64_t>(255, 5000));
  // Groups g and g + 64: half of them met a quiet moment (1000), half not.
  for (int j = 0; j < 64; ++j) passes.Reference.push_back(2000);
  for (int j = 0; j < 64; ++j) passes.Reference.push_back(j < 32 ? 1000 : 3000);
  // 1000 calls; a tick is a nanosecond.
  StableFigure f = StableFigureOf(passes, 1000000000);
  EXPECT_NEAR(f.ReferenceNs.value_or(0), 1.5, 1e-12);
  EXPECT_NEAR(f.ReferenceLeastNs.value_or(0), 1.0, 1e-12);
  // Fewer measurements than groups: each a group of its own.
  passes.Reference = {3000, 1000};
  f = StableFigureOf(passes, 1000000000);
  EXPECT_NEAR(f.ReferenceNs.value_or(0), 2.0, 1e-12);
  passes.Reference = {0, 0};
  EXPECT_FALSE(StableFigureOf(passes, 1000000000).ReferenceNs);
}

TEST_F(StableFigureTest, AFigureWithoutAReferenceIsLeftAsItIs) {
  // The fake counter charges nothing for the real reference routine: no
  // reference time, no level.
  const StableFigure figure = PutAtReferenceLevel(Measure(SlowThroughout));
  EXPECT_FALSE(figure.ReferenceNs);
  EXPECT_DOUBLE_EQ(figure.ReferenceScale, 1);
  EXPECT_DOUBLE_EQ(figure.Total, figure.RawTotal);
  EXPECT_FALSE(StableReferenceLevel());
  StableFigure told;
  told.Total = 10;
  told.ReferenceNs = 0;
  EXPECT_DOUBLE_EQ(PutAtReferenceLevel(told).Total, 10);
  EXPECT_FALSE(StableReferenceLevel());
}

// Of the ways a row's figure can be taken, the one whose figures scatter
// least over the row's runs: here the drift reference moves from figure to
// figure while the candidate does not (scaling adds noise), or both move
// together (scaling takes it out).
TEST_F(StableFigureTest, TheRowsFigureIsTakenTheWayItsRunsScatterLeast) {
  struct Case {
    const char* name;
    std::vector<double> candidate, reference;  // per run, times the first run's
    FigureMethod chosen;
  } cases[] = {
      {"the reference moves alone", {1, 1, 1, 1}, {1, 1.3, 0.9, 1.1}, FigureMethod::UnscaledAll},
      {"both move together", {1, 1.3, 0.9, 1.1}, {1, 1.3, 0.9, 1.1}, FigureMethod::ScaledAll},
  };
  for (const Case& c : cases) {
    ForgetStableReferenceLevel();
    std::vector<StableFigure> runs;
    for (size_t r = 0; r < c.candidate.size(); ++r) {
      StablePasses passes;
      passes.Elapsed.assign(2, std::vector<int64_t>(255, std::llround(5000 * c.candidate[r])));
      passes.Reference.assign(64, std::llround(2000 * c.reference[r]));
      runs.push_back(PutAtReferenceLevel(StableFigureOf(passes, Frequency)));
    }
    EXPECT_EQ(SteadiestFigureMethod(runs), c.chosen) << c.name;
    // Without a calling-processor figure the one-processor ways are not offered.
    EXPECT_FALSE(StableFigureBy(runs[1], FigureMethod::UnscaledOwn)) << c.name;
  }
  EXPECT_EQ(SteadiestFigureMethod({}), FigureMethod::ScaledAll);
}

// The helpers' processors run faster than the calling one, by a different
// amount in every figure (a neighbour on the host comes and goes): the
// least over all processors follows them, the calling processor's own
// figure stays, and is the row's.
TEST_F(StableFigureTest, AHelperWhoseSpeedMovesBetweenFiguresLeavesTheCallingProcessorsFigure) {
  const std::vector<int> helpers{CurrentProcessor(), CurrentProcessor()};
  std::vector<StableFigure> runs;
  for (const int64_t helper : {700, 900, 800, 650})
    helperSlowdownPerMille = helper, runs.push_back(PutAtReferenceLevel(Measure(FullSpeed, helpers, {Budget, 1})));
  EXPECT_NEAR(runs[1].Total / runs[0].Total, 9.0 / 7, 1e-9);  // the least over all follows the helpers
  ASSERT_EQ(runs[0].ProcessorRawTotals.size(), 3u);
  EXPECT_NEAR(runs[0].ProcessorRawTotals[1] / runs[0].ProcessorRawTotals[0], 0.7, 1e-9);
  const FigureMethod chosen = SteadiestFigureMethod(runs);
  EXPECT_TRUE(chosen == FigureMethod::ScaledOwn || chosen == FigureMethod::UnscaledOwn);
  const double own = StableFigureBy(runs[0], chosen)->Total;
  EXPECT_NEAR(own, TimingRunValue(FullSpeed), own * 1e-9);
  for (const StableFigure& run : runs) EXPECT_NEAR(StableFigureBy(run, chosen)->Total, own, own * 1e-9);
  EXPECT_EQ(FigureMethodName(chosen, 3), chosen == FigureMethod::ScaledOwn ? "scaled-1" : "unscaled-1");
  EXPECT_EQ(FigureMethodName(FigureMethod::UnscaledAll, 3), "unscaled-3");
  EXPECT_EQ(FigureMethodName(FigureMethod::ScaledAll, 0), "scaled-all");  // a runner row's: count not known
}

TEST_F(StableFigureTest, UncertaintyIsTheLargestRiseWhenOneStretchIsLeftOut) {
  StablePasses passes;
  passes.Elapsed.assign(3, std::vector<int64_t>(255, 1000));
  passes.Elapsed[1].assign(255, 1020);  // stretch 1 is 2 % slower
  passes.Elapsed[2].assign(255, 1005);
  passes.Elapsed[2][7] = -1;  // the last pass did not reach string 8
  passes.Stretch = {std::vector<int>(255, 0), std::vector<int>(255, 1), std::vector<int>(255, 0)};
  StableFigure f = StableFigureOf(passes, 1000);
  EXPECT_EQ(f.Stretches, 2);
  EXPECT_NEAR(f.ErrorPercent.value_or(0), 2.0, 1e-9);  // without stretch 0 only the slower one is left
  EXPECT_FALSE(f.Settled);
  passes.Elapsed[1].assign(255, 1008);
  f = StableFigureOf(passes, 1000);
  EXPECT_NEAR(f.ErrorPercent.value_or(0), 0.8, 1e-9);
  EXPECT_TRUE(f.Settled);
  // A string measured in one stretch alone keeps its least when that one is
  // left out: nothing says it would have come out higher.
  passes.Elapsed[1][3] = -1;
  passes.Elapsed[0][3] = 500;
  EXPECT_DOUBLE_EQ(StableFigureOf(passes, 1000).Points[3], 30000.0 * 5);
  EXPECT_LT(StableFigureOf(passes, 1000).ErrorPercent.value_or(100), 1.0);
  // One stretch alone cannot tell.
  passes.Stretch = {std::vector<int>(255, 0), std::vector<int>(255, 0), std::vector<int>(255, 0)};
  f = StableFigureOf(passes, 1000);
  EXPECT_FALSE(f.ErrorPercent);
  EXPECT_FALSE(f.Settled);
  // Stretches must match the passes, and every string must be measured.
  passes.Stretch.pop_back();
  EXPECT_THROW(StableFigureOf(passes, 1000), EFailure);
  passes.Stretch.clear();
  for (auto& pass : passes.Elapsed) pass[9] = -1;
  EXPECT_THROW(StableFigureOf(passes, 1000), EFailure);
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
  const auto orders = StablePassOrders(60);
  ASSERT_EQ(orders.size(), 60u);
  std::set<std::vector<int>> distinct;
  for (const auto& order : orders) {
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 255; ++i) ASSERT_EQ(sorted[i], i);
    distinct.insert(order);
  }
  EXPECT_EQ(distinct.size(), orders.size());
  EXPECT_EQ(StablePassOrders(60), orders);  // the same for every candidate
  EXPECT_NE(StablePassOrders(60, 1), orders);  // another for each processor
  EXPECT_EQ(StablePassOrders(60, 1), StablePassOrders(60, 1));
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
    EXPECT_THROW(MeasureStablePasses(Frequency, {1, 1}), EFailure);
    EXPECT_THROW(MeasureStablePasses(Frequency, {1, 1}, {CurrentProcessor()}), EFailure);
  }
  ScopedBenchmarkCounter counter(KnownTicksCounter({Frequency, 10}));
  FaultGuard guard;
  EXPECT_THROW(MeasureStablePasses(Frequency, {0, 1}), EFailure);  // no budget
  CurrentCandidate = FaultingCandidate;
  EXPECT_THROW(MeasureStablePasses(Frequency, {1, 1}), EProcessorFault);
  EXPECT_THROW(MeasureStablePasses(Frequency, {1, 1}, {CurrentProcessor()}), EProcessorFault);
}

}  // namespace
