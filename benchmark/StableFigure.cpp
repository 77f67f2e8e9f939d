#include "benchmark/StableFigure.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <numeric>
#include <random>
#include <string>
#include <thread>

#include "candidates/CandidateRegistry.h"
#include "benchmark/BenchmarkCounter.h"
#include "benchmark/BenchmarkStrings.h"
#include "benchmark/TimingCore.h"
#include "candidates/CharPosFunction.h"
#include "candidates/ReferenceCharPos.h"
#include "platform/Environment.h"
#include "platform/Failure.h"
#include "platform/FaultGuard.h"
#include "platform/FixedTexts.h"
#include "platform/GuardedCall.h"
#include "platform/Interrupt.h"
#include "platform/FrozenData.h"
#include "platform/ProcessorThreads.h"
#include "platform/ThreadPriority.h"
#include "platform/X87.h"

namespace {

// One measurement: its start and its elapsed ticks.
struct Timed {
  int64_t Start;
  int64_t Elapsed;
};

Timed MeasureStableCalls(const char* str, const TimedAnswers& expected, volatile int32_t* last) {
  Timed t{0, 0};
  t.Elapsed = MeasureCandidateCalls(str, StableCallCount, last, &t.Start, &expected);
  return t;
}

// The drift reference: the tool's own plain byte scan, kept out of line and
// called through a pointer like a candidate.
__attribute__((noinline)) CHARPOS_CC int32_t ReferenceScan(uint32_t chr, const char* str) {
  return ReferenceCharPos(static_cast<uint8_t>(chr), str);
}

// One drift reference measurement on this thread, between two counter reads.
int64_t MeasureReference(const char* str, volatile int32_t* last) {
  const CharPosFunction scan = *static_cast<const volatile CharPosFunction*>(&StableReference);
  int64_t start = 0, stop = 0;
  if (!BenchmarkCounter.ReadCounter(start)) throw EFailure(ClockReadFailedText);
  for (uint32_t n = StableReferenceCallCount; n != 0; --n) *last = scan('T', str);
  for (uint32_t n = StableReferenceCallCount; n != 0; --n) *last = scan('X', str);
  if (!BenchmarkCounter.ReadCounter(stop)) throw EFailure(ClockReadFailedText);
  return stop - start;
}

// The shuffled orders of one processor, one pass after the other.
class PassOrders {
 public:
  explicit PassOrders(int processor) : shuffle_(20250101u + static_cast<unsigned>(processor)), order_(BenchmarkStringCount) {
    std::iota(order_.begin(), order_.end(), 0);
  }
  const std::vector<int>& Next() {
    std::shuffle(order_.begin(), order_.end(), shuffle_);
    return order_;
  }

 private:
  std::mt19937 shuffle_;
  std::vector<int> order_;
};

}  // namespace

CHARPOS_FROZEN CharPosFunction StableReference = ReferenceScan;

double NanosecondsPerCall(const StableFigure& figure) {
  if (figure.Points.empty()) return 0;
  double seconds = 0;
  for (const double point : figure.Points) seconds += point / BenchScale;
  return seconds * 1e9 / (static_cast<double>(figure.Points.size()) * 2 * BenchCallCount);
}

int StableStretchOf(int budget, int64_t sinceStart, int64_t stretchTicks) {
  const int64_t within = stretchTicks > 0 ? sinceStart / stretchTicks : 0;
  return budget * StableStretchesPerBudget + static_cast<int>(std::clamp<int64_t>(within, 0, StableStretchesPerBudget - 1));
}

double StableTotalOf(const std::vector<int64_t>& least, int64_t frequency, std::vector<double>* points) {
  double total = 0;
  for (int i = 1; i <= BenchmarkStringCount; ++i) {
    const double ticks = static_cast<double>(least[i - 1]) * (static_cast<double>(BenchCallCount) / StableCallCount);
    const double point = static_cast<double>(BenchScale) * (ticks / static_cast<double>(frequency));
    if (points) points->push_back(point);
    total += point / i;
  }
  return total;
}

double StableReferenceTicks(const std::vector<int64_t>& measurements, size_t groups) {
  groups = std::min(groups, measurements.size());
  if (groups == 0) return 0;
  std::vector<int64_t> least(groups, BenchLeastStart);
  for (size_t j = 0; j < measurements.size(); ++j) least[j % groups] = std::min(least[j % groups], measurements[j]);
  double mean = 0;
  for (const int64_t l : least) mean += static_cast<double>(l) / static_cast<double>(groups);
  return mean;
}

namespace {

// Per string the least count over a run of passes, and per stretch of time
// the least count of each string in it.
struct Leasts {
  std::vector<int64_t> Least;
  std::vector<std::vector<int64_t>> In;  // empty for a stretch without measurements
  int Stretches = 0;
  bool Complete = false;  // every string measured
};

// Over passes [begin, end); the passes are checked already.
Leasts LeastsOf(const StablePasses& passes, size_t begin, size_t end) {
  const bool ownStretches = passes.Stretch.empty();
  Leasts l;
  for (size_t p = begin; p < end; ++p) {
    const auto& pass = passes.Elapsed[p];
    for (int i = 0; i < BenchmarkStringCount; ++i) {
      if (pass[i] < 0) continue;
      const int stretch = ownStretches ? static_cast<int>(p) : passes.Stretch[p][i];
      if (stretch >= static_cast<int>(l.In.size())) l.In.resize(stretch + 1);
      std::vector<int64_t>& least = l.In[stretch];
      if (least.empty()) least.assign(BenchmarkStringCount, BenchLeastStart);
      least[i] = std::min(least[i], pass[i]);
    }
  }
  l.Least.assign(BenchmarkStringCount, BenchLeastStart);
  for (const auto& in : l.In) {
    if (in.empty()) continue;
    ++l.Stretches;
    for (int i = 0; i < BenchmarkStringCount; ++i) l.Least[i] = std::min(l.Least[i], in[i]);
  }
  l.Complete = std::find(l.Least.begin(), l.Least.end(), BenchLeastStart) == l.Least.end();
  return l;
}

// How far the figure rises when the stretch of time that lowers it most is
// left out, in percent; unset with fewer than two stretches. A string
// measured in no other stretch keeps its least (nothing says how it would
// have come out).
std::optional<double> LeaveOneOutPercent(const Leasts& l, double total, int64_t frequency) {
  // The tool's control word makes an invalid operation trap: no NaN here.
  if (l.Stretches < 2 || !(total > 0)) return std::nullopt;
  double worst = 0;
  for (size_t s = 0; s < l.In.size(); ++s) {
    if (l.In[s].empty()) continue;
    std::vector<int64_t> without(BenchmarkStringCount, BenchLeastStart);
    for (size_t o = 0; o < l.In.size(); ++o) {
      if (o == s || l.In[o].empty()) continue;
      for (int i = 0; i < BenchmarkStringCount; ++i) without[i] = std::min(without[i], l.In[o][i]);
    }
    for (int i = 0; i < BenchmarkStringCount; ++i)
      if (without[i] == BenchLeastStart) without[i] = l.Least[i];
    worst = std::max(worst, StableTotalOf(without, frequency) / total - 1);
  }
  return worst * 100;
}

}  // namespace

StableFigure StableFigureOf(const StablePasses& passes, int64_t frequency) {
  if (passes.Elapsed.empty()) throw EFailure("No measurement passes");
  if (frequency <= 0) throw EFailure("The counter frequency is not positive");
  const bool ownStretches = passes.Stretch.empty();
  if (!ownStretches && passes.Stretch.size() != passes.Elapsed.size())
    throw EFailure("The stretches do not match the measurement passes");
  for (size_t p = 0; p < passes.Elapsed.size(); ++p) {
    const auto& pass = passes.Elapsed[p];
    if (static_cast<int>(pass.size()) != BenchmarkStringCount) throw EFailure("A measurement pass misses strings");
    if (ownStretches) continue;
    if (passes.Stretch[p].size() != pass.size()) throw EFailure("The stretches do not match the measurement passes");
    for (int i = 0; i < BenchmarkStringCount; ++i)
      if (pass[i] >= 0 && passes.Stretch[p][i] < 0) throw EFailure("A measurement lies in no stretch of time");
  }
  const Leasts all = LeastsOf(passes, 0, passes.Elapsed.size());
  if (!all.Complete) throw EFailure("A benchmark string was not measured");

  StableFigure figure;
  figure.Passes = static_cast<int>(passes.Elapsed.size());
  figure.Total = StableTotalOf(all.Least, frequency, &figure.Points);
  figure.Stretches = all.Stretches;
  figure.Seconds = static_cast<double>(passes.Ticks) / static_cast<double>(frequency);
  figure.Budgets = passes.Budgets;
  figure.RawTotal = figure.Total;
  const double perCall = 1e9 / (static_cast<double>(frequency) * 2 * StableReferenceCallCount);
  if (!passes.Reference.empty()) {
    // The candidate's figure is a sum of leasts per string, each over about
    // one measurement per pass and thread; the single least of all the
    // reference's measurements would need only one quiet moment in the whole
    // budget, and a figure that was busy most of the time would be put too
    // low. So the reference's measurements are dealt round into groups, each
    // with about one per pass and thread like a string, and its time is the
    // mean of the groups' leasts.
    const double mean = StableReferenceTicks(passes.Reference);
    if (mean > 0) figure.ReferenceNs = mean * perCall;
    const int64_t leastOfAll = *std::min_element(passes.Reference.begin(), passes.Reference.end());
    if (leastOfAll > 0) figure.ReferenceLeastNs = static_cast<double>(leastOfAll) * perCall;
  }
  figure.ErrorPercent = LeaveOneOutPercent(all, figure.Total, frequency);
  figure.Settled = figure.ErrorPercent && *figure.ErrorPercent <= StableSettledPercent;

  // Each processor's own figure, when the passes say which took what.
  const std::vector<int>& counts = passes.ThreadPasses;
  const size_t counted = std::accumulate(counts.begin(), counts.end(), size_t{0});
  if (!counts.empty() && counted == passes.Elapsed.size()) {
    size_t begin = 0;
    for (size_t t = 0; t < counts.size(); ++t) {
      const size_t end = begin + static_cast<size_t>(counts[t]);
      const Leasts own = LeastsOf(passes, begin, end);
      begin = end;
      if (!own.Complete) {
        figure.ProcessorRawTotals.clear();
        figure.ProcessorNumbers.clear();
        break;
      }
      std::vector<double> points;
      const double total = StableTotalOf(own.Least, frequency, t == 0 ? &points : nullptr);
      figure.ProcessorRawTotals.push_back(total);
      figure.ProcessorNumbers.push_back(t == 0                             ? passes.CallingProcessor
                                        : t - 1 < passes.Processors.size() ? passes.Processors[t - 1]
                                                                           : -1);
      if (t != 0) continue;
      figure.OwnRawTotal = total;
      figure.OwnRawPoints = std::move(points);
      figure.OwnErrorPercent = LeaveOneOutPercent(own, total, frequency);
      const std::vector<int>& refs = passes.ThreadReferences;
      if (!refs.empty() && refs[0] > 0 && static_cast<size_t>(refs[0]) <= passes.Reference.size()) {
        const double mean = StableReferenceTicks({passes.Reference.begin(), passes.Reference.begin() + refs[0]});
        if (mean > 0) figure.OwnReferenceNs = mean * perCall;
      }
    }
  }
  return figure;
}

std::string FigureMethodName(FigureMethod method, int processors) {
  const bool scaled = method == FigureMethod::ScaledAll || method == FigureMethod::ScaledOwn;
  const bool own = method == FigureMethod::ScaledOwn || method == FigureMethod::UnscaledOwn;
  return std::string(scaled ? "scaled-" : "unscaled-") + (own ? "1" : processors > 0 ? std::to_string(processors) : "all");
}

std::optional<StableFigure> StableFigureBy(const StableFigure& figure, FigureMethod method) {
  if (method == FigureMethod::ScaledAll) return figure;
  StableFigure by = figure;
  const bool own = method == FigureMethod::ScaledOwn || method == FigureMethod::UnscaledOwn;
  double scale = 1;
  if (method == FigureMethod::ScaledOwn && figure.Level) {
    if (!figure.OwnReferenceNs || !(*figure.OwnReferenceNs > 0)) return std::nullopt;
    scale = *figure.Level / *figure.OwnReferenceNs;
  }
  if (own) {
    if (!figure.OwnRawTotal || figure.OwnRawPoints.size() != figure.Points.size()) return std::nullopt;
    by.RawTotal = *figure.OwnRawTotal;
    by.Points = figure.OwnRawPoints;
    by.ErrorPercent = figure.OwnErrorPercent;
  } else {
    // Points were multiplied by ReferenceScale; as measured they were not.
    for (double& point : by.Points) point /= figure.ReferenceScale;
  }
  by.ReferenceScale = scale;
  by.Total = by.RawTotal * scale;
  for (double& point : by.Points) point *= scale;
  return by;
}

FigureMethod SteadiestFigureMethod(const std::vector<StableFigure>& runs) {
  FigureMethod best = FigureMethod::ScaledAll;
  if (runs.size() < 2) return best;
  double least = 0;
  bool any = false;
  for (const FigureMethod method : FigureMethods) {
    std::vector<double> logs;
    for (const StableFigure& run : runs) {
      const std::optional<StableFigure> by = StableFigureBy(run, method);
      if (!by || !(by->Total > 0)) break;
      logs.push_back(std::log(by->Total));
    }
    if (logs.size() != runs.size()) continue;
    const double mean = std::accumulate(logs.begin(), logs.end(), 0.0) / static_cast<double>(logs.size());
    double squares = 0;
    for (const double l : logs) squares += (l - mean) * (l - mean);
    if (!any || squares < least) best = method, least = squares, any = true;
  }
  return best;
}

std::vector<std::vector<int>> StablePassOrders(int passes, int processor) {
  PassOrders next(processor);
  std::vector<std::vector<int>> orders;
  for (int p = 0; p < passes; ++p) orders.push_back(next.Next());
  return orders;
}

namespace {

// What one thread measured in one budget.
struct ThreadPasses {
  std::vector<std::vector<int64_t>> Elapsed;
  std::vector<std::vector<int>> Stretch;
  std::vector<int64_t> Reference;  // drift reference measurements
  int64_t Ticks = 0;           // from its first measurement's start to its last one's end
  int64_t StretchTicks = 0;    // kept from the thread's first budget
  int64_t Measured = 0;        // candidate measurements so far
};

// Passes in `orders`' sequence until `budgetTicks` are spent on this
// thread's counter; in the first budget (stretchTicks 0 on entry) the first
// pass is always finished and sets the stretch length. A pass cut short by
// the end of the budget keeps -1 for the strings it did not reach. A counter
// that does not move cannot keep this going: at most `mostPasses` passes.
void MeasureBudget(PassOrders& orders, int budget, int64_t budgetTicks, int64_t mostPasses,
                   const std::vector<TimedAnswers>& answers, ThreadPasses& out) {
  volatile int32_t last = 0;
  const bool first = out.StretchTicks == 0;
  const int64_t quarter = std::max<int64_t>(1, budgetTicks / StableStretchesPerBudget);
  bool started = false;
  int64_t begin = 0, end = 0;
  for (int64_t p = 0; p < mostPasses; ++p) {
    const std::vector<int>& order = orders.Next();
    std::vector<int64_t> elapsed(BenchmarkStringCount, -1);
    std::vector<int64_t> since(BenchmarkStringCount, 0);
    bool timeUp = false;
    // The signal mask and handlers once per pass: a measurement here is
    // short, and the system calls would weigh on it.
    const SignalStateCheck signals;
    for (int index : order) {
      if (started && (p > 0 || !first) && end - begin >= budgetTicks) {
        timeUp = true;
        break;
      }
      // Between measurements: a Ctrl-C ends the passes on every thread.
      ThrowIfInterrupted();
      const Timed t = MeasureStableCalls(BenchmarkStrings[index].Data(), answers[index], &last);
      if (!started) begin = t.Start, started = true;
      end = std::max(end, t.Start + t.Elapsed);
      elapsed[index] = t.Elapsed;
      since[index] = t.Start - begin;
      if (++out.Measured % StableReferenceEvery == 0)
        out.Reference.push_back(MeasureReference(BenchmarkStrings[StableReferenceString - 1].Data(), &last));
    }
    if (const std::string changed = signals.Changes(); !changed.empty()) throw EFailure(changed);
    if (first && p == 0) out.StretchTicks = std::max(quarter, end - begin);
    const bool any = std::any_of(elapsed.begin(), elapsed.end(), [](int64_t e) { return e >= 0; });
    if (any) {
      std::vector<int> stretch(BenchmarkStringCount, -1);
      for (int i = 0; i < BenchmarkStringCount; ++i)
        if (elapsed[i] >= 0) stretch[i] = StableStretchOf(budget, since[i], out.StretchTicks);
      out.Elapsed.push_back(std::move(elapsed));
      out.Stretch.push_back(std::move(stretch));
    }
    if (timeUp || end - begin >= budgetTicks) break;
  }
  out.Ticks += end - begin;
}

}  // namespace

std::vector<int> StableHelperProcessors(int count) {
  std::vector<int> allowed = AllowedProcessors();
  const int own = CurrentProcessor();
  const auto at = std::find(allowed.begin(), allowed.end(), own);
  // Start right after the calling processor, so that the picks lie as far
  // from it as from each other.
  if (at != allowed.end()) {
    std::rotate(allowed.begin(), at, allowed.end());
    allowed.erase(allowed.begin());
  }
  std::vector<int> helpers;
  const int n = static_cast<int>(allowed.size());
  count = std::min(count, n);
  for (int k = 1; k <= count; ++k) helpers.push_back(allowed[(k * (n + 1)) / (count + 1) - 1]);
  return helpers;
}

void MeasureTogether(const std::vector<int>& helpers, const std::function<void(int thread)>& measure) {
  const uint16_t controlWord = GetX87ControlWord();
  std::vector<std::exception_ptr> errors(helpers.size() + 1);  // the calling thread's first
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (size_t h = 0; h < helpers.size(); ++h)
    threads.emplace_back([&, h] {
      PinCallingThread(helpers[h]);
      SetCurrentThreadPriority(ThreadPriority::Highest);
      SetX87ControlWord(controlWord);
      PrepareThreadForGuardedCalls();
      ++ready;
      while (!go.load()) std::this_thread::yield();
      try {
        FaultGuard guard;
        measure(static_cast<int>(h) + 1);
      } catch (...) {
        errors[h + 1] = std::current_exception();
      }
    });
  while (ready.load() < static_cast<int>(helpers.size())) std::this_thread::yield();
  go = true;
  try {
    measure(0);
  } catch (...) {
    errors[0] = std::current_exception();
  }
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

StablePasses MeasureStablePasses(int64_t frequency, const StableBudget& budget, const std::vector<int>& helpers) {
  if (static_cast<int>(BenchmarkStrings.size()) != BenchmarkStringCount)
    throw EFailure("Benchmark strings not built");
  if (!(budget.Seconds > 0) || budget.MostBudgets < 1) throw EFailure("No time budget for the measurement");
  if (frequency <= 0) throw EFailure("The counter frequency is not positive");
  std::vector<TimedAnswers> answers;
  {
    const SignalStateCheck signals;
    for (int i = 0; i < BenchmarkStringCount; ++i) answers.push_back(CheckContractOn(BenchmarkStrings[i].Data(), i + 1));
    if (const std::string changed = signals.Changes(); !changed.empty()) throw EFailure(changed);
  }
  const int64_t budgetTicks = std::max<int64_t>(1, std::llround(budget.Seconds * static_cast<double>(frequency)));
  // No pass is shorter than a millisecond (two million calls), whatever the
  // counter says.
  const int64_t mostPasses = static_cast<int64_t>(budget.Seconds * 1000) + 16;

  // Every thread of the measurement on a processor of its own for as long as
  // it lasts: the calling thread stays where it is unless that is a helper's.
  const CallingThreadPin pin(helpers);
  std::vector<PassOrders> orders;
  for (size_t t = 0; t <= helpers.size(); ++t) orders.emplace_back(static_cast<int>(t));
  std::vector<ThreadPasses> measured(helpers.size() + 1);  // the calling thread's first

  StablePasses result;
  result.Processors = helpers;
  result.CallingProcessor = pin.Processor();
  for (int b = 0; b < budget.MostBudgets; ++b) {
    MeasureTogether(helpers, [&](int t) { MeasureBudget(orders[t], b, budgetTicks, mostPasses, answers, measured[t]); });
    result.Elapsed.clear();
    result.Stretch.clear();
    result.Reference.clear();
    result.ThreadPasses.clear();
    result.ThreadReferences.clear();
    for (const ThreadPasses& t : measured) {
      result.ThreadPasses.push_back(static_cast<int>(t.Elapsed.size()));
      result.ThreadReferences.push_back(static_cast<int>(t.Reference.size()));
      result.Reference.insert(result.Reference.end(), t.Reference.begin(), t.Reference.end());
      result.Elapsed.insert(result.Elapsed.end(), t.Elapsed.begin(), t.Elapsed.end());
      result.Stretch.insert(result.Stretch.end(), t.Stretch.begin(), t.Stretch.end());
    }
    result.Ticks = measured[0].Ticks;
    result.Budgets = b + 1;
    if (b + 1 < budget.MostBudgets && StableFigureOf(result, frequency).Settled) break;
  }
  return result;
}

namespace {
std::mutex levelLock;
std::optional<double> level;
}  // namespace

StableFigure PutAtReferenceLevel(StableFigure figure) {
  figure.RawTotal = figure.Total;
  figure.ReferenceScale = 1;
  figure.Level.reset();
  if (!figure.ReferenceNs || !(*figure.ReferenceNs > 0)) return figure;
  double at;
  {
    const std::lock_guard<std::mutex> hold(levelLock);
    if (!level) level = *figure.ReferenceNs;
    at = *level;
  }
  figure.Level = at;
  figure.ReferenceScale = at / *figure.ReferenceNs;
  figure.Total *= figure.ReferenceScale;
  for (double& point : figure.Points) point *= figure.ReferenceScale;
  return figure;
}

std::optional<double> StableReferenceLevel() {
  const std::lock_guard<std::mutex> hold(levelLock);
  return level;
}

void ForgetStableReferenceLevel() {
  const std::lock_guard<std::mutex> hold(levelLock);
  level.reset();
}

StableFigure TimeStableFigure(int64_t frequency, const StableBudget& budget, const std::vector<int>& helpers) {
  return StableFigureOf(MeasureStablePasses(frequency, budget, helpers), frequency);
}
