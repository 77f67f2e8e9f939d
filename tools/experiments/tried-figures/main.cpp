// The figures that were tried before the steadier figure the tool reports:
// their run spreads side by side with the benchmark value's, for copy a of
// every group. Printed, not asserted; README.md in this folder says what each
// measured and what was learned.
//
// Per run and candidate, in this order (so that load on the machine hits all
// figures alike):
//  - the benchmark value, through the unchanged timing run;
//  - an extended measurement: --passes passes over the 255 strings, each pass
//    in its own shuffled order, one measurement (40000 'T' + 40000 'X' calls)
//    per string and pass, timed by the counter and by the thread's CPU clock.
// From the extended measurement the figures below are computed, every one a
// sum over the strings of 30000 x seconds / string number, like the value:
//   min3      per string the least of the first three passes
//   minP      per string the least of all passes
//   medP      per string the median of all passes
//   passmed   the median of the per-pass sums
//   trim      the mean of the per-pass sums without the highest and lowest quarter
//   cpuminP   minP on the thread's CPU clock
//   settle    passes until minP moves less than 0.5 % from one pass to the
//             next (at least 3), then that estimate
//   cal1      minP of counts turned into clock cycles by a chain of dependent
//             additions timed right before each measurement (shown as
//             seconds at 3 GHz)
//   multiK    with --threads K > 1: the same passes run at the same moments on
//             K - 1 more processors as well; per string the least over all
//             of them (slow phases of one processor need not be slow phases
//             of another)
//   calmultiK multiK of the counts turned into cycles as in cal1
// Also the steal time of the processor during each run (/proc/stat).
//
// Usage: tried-figures [--runs R] [--passes P] [--slice K/N] [--cpu C]
//                      [--raw FILE] [--only TEXT] [--threads K] [--helpers C,C]
//                      [--short-calls N] [--no-pin]
// --short-calls N makes each extended measurement N + N calls instead of
// 40000 + 40000 (scaled back), for more, shorter measurements at one cost.
// --no-pin leaves the thread unpinned.
// --raw writes every per-pass per-string count for later analysis.
// The figure the tool reports is measured by tools/stable-bench.
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <atomic>
#include <climits>

#include "candidates/CandidateRegistry.h"
#include "benchmark/BenchmarkCounter.h"
#include "benchmark/BenchmarkStrings.h"
#include "benchmark/RepeatedTiming.h"
#include "benchmark/RowTiming.h"
#include "benchmark/StableFigure.h"
#include "benchmark/Statistics.h"
#include "benchmark/TimingCore.h"
#include "platform/FaultGuard.h"
#include "platform/GuardedCall.h"
#include "platform/ProcessorThreads.h"
#include "platform/ThreadPriority.h"
#include "platform/X87.h"
#include "platform/ExitCodes.h"
#include "tools/common/RunSpreads.h"
#include "tools/common/ToolOptions.h"

namespace {

double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Sum over strings of 30000 x seconds / i for per-string seconds.
double ValueLike(const std::vector<double>& seconds) {
  double total = 0;
  for (int i = 1; i <= BenchmarkStringCount; ++i) total += BenchScale * seconds[i - 1] / i;
  return total;
}

struct Extended {
  // [pass][string] seconds, by counter and by thread CPU clock; and the
  // seconds a chain of CalibrationAdds dependent additions took right before
  std::vector<std::vector<double>> wall, cpu, cal;
};

constexpr uint32_t CalibrationLoops = 8192;  // 8 dependent adds each
constexpr double CalibrationAdds = 8.0 * CalibrationLoops;
constexpr double NominalHz = 3.0e9;

// One addition per clock cycle whatever else the core does: the chain's
// length in time is the clock period of this moment.
__attribute__((noinline)) int64_t CalibrationTicks() {
  int64_t start, stop;
  BenchmarkCounter.ReadCounter(start);
  uint32_t value = 0, loops = CalibrationLoops;
  asm volatile(
      "1:\n\t"
      "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
      "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
      "dec %1\n\tjnz 1b"
      : "+r"(value), "+r"(loops)::"cc");
  BenchmarkCounter.ReadCounter(stop);
  return stop - start;
}

// Shorter measurements than the timing run's: `shortCalls` 'T' calls and as
// many 'X' calls, scaled to 40000 + 40000 afterwards. 0: the timing run's own.
uint32_t shortCalls = 0;

struct ShortMeasurement {
  const char* Str;
  volatile int32_t* Last;
  uint32_t Calls;
  int64_t Elapsed;
};

__attribute__((noinline, regparm(1))) void MeasureShortInRegion(void* argument) {
  ShortMeasurement& m = *static_cast<ShortMeasurement*>(argument);
  const char* str = m.Str;
  volatile int32_t* last = m.Last;
  const uint32_t calls = m.Calls;
  int64_t start, stop;
  BenchmarkCounter.ReadCounter(start);
  for (uint32_t n = calls; n != 0; --n) *last = CurrentCandidate(static_cast<uint8_t>('T'), str);
  for (uint32_t n = calls; n != 0; --n) *last = CurrentCandidate(static_cast<uint8_t>('X'), str);
  BenchmarkCounter.ReadCounter(stop);
  m.Elapsed = stop - start;
}

int64_t MeasureCalls(const char* str, volatile int32_t* last) {
  if (shortCalls == 0) return MeasureBenchmarkCalls(str, last);
  ShortMeasurement m{str, last, shortCalls, 0};
  CallGuardedRegion(MeasureShortInRegion, &m);
  return m.Elapsed;
}

Extended MeasureExtended(int passes, int64_t frequency, std::mt19937& random) {
  Extended e;
  volatile int32_t last = 0;
  std::vector<int> order(BenchmarkStringCount);
  for (int i = 0; i < BenchmarkStringCount; ++i) order[i] = i;
  for (int p = 0; p < passes; ++p) {
    std::shuffle(order.begin(), order.end(), random);
    std::vector<double> wall(BenchmarkStringCount), cpu(BenchmarkStringCount), cal(BenchmarkStringCount);
    for (int i : order) {
      cal[i] = static_cast<double>(CalibrationTicks()) / static_cast<double>(frequency);
      const double c0 = ThreadSeconds();
      const int64_t ticks = MeasureCalls(BenchmarkStrings[i].Data(), &last);
      const double c1 = ThreadSeconds();
      wall[i] = static_cast<double>(ticks) / static_cast<double>(frequency) *
                (shortCalls ? static_cast<double>(BenchCallCount) / shortCalls : 1.0);
      cpu[i] = c1 - c0;
    }
    e.wall.push_back(wall);
    e.cpu.push_back(cpu);
    e.cal.push_back(cal);
  }
  return e;
}

// The extended measurement on `helpers` other processors at the same time as
// on this one; returns the helpers' passes (this thread's go to `own`).
std::vector<Extended> MeasureOnSeveral(int passes, int64_t frequency, std::mt19937& random,
                                       const std::vector<int>& helpers, Extended& own) {
  std::vector<Extended> results(helpers.size());
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  std::vector<unsigned> starts;
  for (size_t h = 0; h < helpers.size(); ++h) starts.push_back(random());
  for (size_t h = 0; h < helpers.size(); ++h)
    threads.emplace_back([&, h] {
      PinToProcessor(helpers[h]);
      SetCurrentThreadPriority(ThreadPriority::Highest);
      SetX87ControlWord(ToolControlWord);
      PrepareThreadForGuardedCalls();
      std::mt19937 mine(starts[h]);
      ++ready;
      while (!go) {}
      try {
        FaultGuard guard;
        results[h] = MeasureExtended(passes, frequency, mine);
      } catch (const std::exception&) {
      }
    });
  while (ready < static_cast<int>(helpers.size())) {}
  go = true;
  own = MeasureExtended(passes, frequency, random);
  for (auto& t : threads) t.join();
  return results;
}

double PerStringMinValue(const std::vector<std::vector<double>>& passes, int upTo) {
  std::vector<double> best(BenchmarkStringCount, 1e300);
  for (int p = 0; p < upTo; ++p)
    for (int i = 0; i < BenchmarkStringCount; ++i) best[i] = std::min(best[i], passes[p][i]);
  return ValueLike(best);
}

double PerStringMedianValue(const std::vector<std::vector<double>>& passes) {
  std::vector<double> mid(BenchmarkStringCount);
  for (int i = 0; i < BenchmarkStringCount; ++i) {
    std::vector<double> s;
    for (const auto& pass : passes) s.push_back(pass[i]);
    mid[i] = Median(s);
  }
  return ValueLike(mid);
}

std::vector<std::string> FigureNames = {"value", "min3", "minP", "medP", "passmed", "trim", "cpuminP", "settle"};

std::vector<double> Figures(double value, const Extended& e, const std::vector<Extended>& helpers) {
  const int passes = static_cast<int>(e.wall.size());
  std::vector<double> sums;
  for (const auto& pass : e.wall) sums.push_back(ValueLike(pass));
  std::vector<double> sorted = sums;
  std::sort(sorted.begin(), sorted.end());
  const int cut = passes / 4;
  double trim = 0;
  for (int k = cut; k < passes - cut; ++k) trim += sorted[k];
  trim /= passes - 2 * cut;
  double settle = PerStringMinValue(e.wall, std::min(3, passes));
  for (int upTo = 4; upTo <= passes; ++upTo) {
    const double next = PerStringMinValue(e.wall, upTo);
    const bool settled = std::fabs(next - settle) < 0.005 * settle;
    settle = next;
    if (settled) break;
  }
  std::vector<std::vector<double>> all = e.wall;
  for (const Extended& h : helpers)
    if (h.wall.size() == e.wall.size()) all.insert(all.end(), h.wall.begin(), h.wall.end());
  std::vector<double> figures = {value,
          PerStringMinValue(e.wall, std::min(3, passes)),
          PerStringMinValue(e.wall, passes),
          PerStringMedianValue(e.wall),
          Median(sums),
          trim,
          PerStringMinValue(e.cpu, passes),
          settle};
  // In cycles (seconds at the clock of that moment, by the chain), given back
  // as seconds at NominalHz.
  const auto calibrated = [](const Extended& x) {
    std::vector<std::vector<double>> out = x.wall;
    for (size_t p = 0; p < out.size(); ++p)
      for (int i = 0; i < BenchmarkStringCount; ++i)
        out[p][i] = x.wall[p][i] * (CalibrationAdds / NominalHz) / x.cal[p][i];
    return out;
  };
  std::vector<std::vector<double>> allCal = calibrated(e);
  for (const Extended& h : helpers)
    if (h.wall.size() == e.wall.size()) {
      const auto c = calibrated(h);
      allCal.insert(allCal.end(), c.begin(), c.end());
    }
  figures.push_back(PerStringMinValue(calibrated(e), passes));
  if (!helpers.empty()) figures.push_back(PerStringMinValue(all, static_cast<int>(all.size())));
  if (!helpers.empty()) figures.push_back(PerStringMinValue(allCal, static_cast<int>(allCal.size())));
  return figures;
}

constexpr const char* Usage =
    "usage: tried-figures [--runs R] [--passes P] [--slice K/N] [--cpu C] [--raw FILE] [--only TEXT]\n"
    "                     [--threads K] [--helpers C,C] [--short-calls N] [--no-pin]\n";
constexpr const char* About =
    "The steadier figures that were tried before the one the tool reports, their run\n"
    "spreads beside the benchmark value's over R runs, for copy a of every group\n"
    "(tools/experiments/README.md says what each measured).\n";

}  // namespace

int main(int argc, char** argv) {
  const int lastProcessor = LastProcessorNumber();
  const ToolCommandLine tool{
      "tried-figures", Usage, About,
      ToolOptions({
          LongOptionSpec{"runs", LongOptionKind::Value, "R", "runs (default {runs.default})"}.Whole(2).Defaults(20),
          LongOptionSpec{"passes", LongOptionKind::Value, "P", "passes per figure (default {passes.default})"}
              .Whole(3)
              .Defaults(8),
          LongOptionSpec{"slice", LongOptionKind::Value, "K/N", "the groups whose index modulo N is K"}.GivenOnce(),
          PinProcessorOption(),
          LongOptionSpec{"raw", LongOptionKind::Value, "FILE", "every measurement, for a closer look"}.File().GivenOnce(),
          LongOptionSpec{"only", LongOptionKind::Value, "TEXT", "the groups whose name holds TEXT"}.GivenOnce(),
          LongOptionSpec{"threads", LongOptionKind::Value, "K", "processors measuring at once (default {threads.default})"}
              .Whole(1, lastProcessor + 1)
              .Defaults(1),
          LongOptionSpec{"helpers", LongOptionKind::Value, "C,C", "the helper processors (default: spread out)"}
              .GivenOnce(),
          LongOptionSpec{"short-calls", LongOptionKind::Value, "N", "measurements of N calls each instead of the timing run's"}
              .Whole(1),
          NoPinOption(),
      })};
  int threads = 0;
  bool pin = true;
  std::vector<int> helperList;  // the helper processors, else spread out
  int runs = 0, passes = 0, sliceIndex = 0, sliceCount = 1, cpuWanted = -1;
  std::string rawPath, only;
  try {
    const ParsedArguments arguments = ParseToolArguments(tool, argc, argv);
    if (arguments.Has("help")) return PrintToolHelp(tool);
    runs = arguments.Whole("runs");
    passes = arguments.Whole("passes");
    const SliceArgument slice = SliceOption(arguments, "slice");
    sliceIndex = slice.Index, sliceCount = slice.Count;
    if (arguments.Has("cpu")) cpuWanted = arguments.Whole("cpu");
    rawPath = arguments.Text("raw");
    only = arguments.Text("only");
    threads = arguments.Whole("threads");
    helperList = ProcessorListOption(arguments, "helpers");
    pin = !arguments.Has("no-pin");
    if (arguments.Has("short-calls")) shortCalls = static_cast<uint32_t>(arguments.Whole("short-calls"));
  } catch (const EToolUsage& e) {
    return RefuseToolUsage(tool, e);
  }
  SetX87ControlWord(ToolControlWord);
  InstallFaultHandlers();
  // --no-pin leaves the calling thread free to move; the steal time is then
  // read for all processors together.
  const int cpu = pin ? PinToProcessor(cpuWanted) : -1;
  const bool raised = SetCurrentThreadPriority(ThreadPriority::Highest);
  // Helper processors: spread over the allowed ones, away from this one.
  std::vector<int> helpers = helperList;
  {
    const int total = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    if (!helpers.empty()) threads = static_cast<int>(helpers.size()) + 1;
    for (int h = 1; helpers.empty() && h < threads; ++h) helpers.push_back((cpu + h * total / threads) % total);
    while (static_cast<int>(helpers.size()) >= threads) helpers.pop_back();
  }
  std::printf("pinned to processor: %s, priority raised: %s, runs %d, passes %d, processors %d\n",
              cpu >= 0 ? std::to_string(cpu).c_str() : "no", raised ? "yes" : "no", runs, passes, threads);
  FigureNames.push_back("cal1");
  if (!helpers.empty()) FigureNames.push_back("multi" + std::to_string(threads));
  if (!helpers.empty()) FigureNames.push_back("calmulti" + std::to_string(threads));
  BuildBenchmarkStrings();
  std::FILE* raw = rawPath.empty() ? nullptr : std::fopen(rawPath.c_str(), "w");
  if (!rawPath.empty() && !raw) {
    std::fprintf(stderr, "cannot write %s\n", rawPath.c_str());
    return ExitFailure;
  }

  std::vector<int> rows;
  for (int row = 0; row < CandidateCount; row += 4) {
    if ((row / 4) % sliceCount != sliceIndex) continue;
    if (!only.empty() && std::string(CandidateTable[row].Name).find(only) == std::string::npos) continue;
    rows.push_back(row);
  }
  const int64_t frequency = ReadBenchmarkFrequency();
  std::mt19937 random(12345);
  std::map<int, std::vector<std::vector<double>>> figures;  // row -> run -> figure
  double plainSeconds = 0, extendedSeconds = 0;
  long long stealTotal = 0;
  int measured = 0;
  try {
    FaultGuard guard;
    for (int row : rows) {  // one untimed warm-up each
      TimeRow(InProcessTiming(), RowAt(row), frequency, nullptr);
    }
    for (int r = 0; r < runs; ++r) {
      for (int row : rows) {
        const long long steal0 = StealTicks(cpu);
        const double t0 = WallSeconds();
        // Makes the row's routine the timed one, which the passes below call too.
        const double value = TimeRow(InProcessTiming(), RowAt(row), frequency, nullptr).Total;
        const double t1 = WallSeconds();
        Extended e;
        std::vector<Extended> helperPasses;
        if (!helpers.empty()) helperPasses = MeasureOnSeveral(passes, frequency, random, helpers, e);
        else e = MeasureExtended(passes, frequency, random);
        const double t2 = WallSeconds();
        const long long steal1 = StealTicks(cpu);
        plainSeconds += t1 - t0;
        extendedSeconds += t2 - t1;
        stealTotal += steal1 - steal0;
        ++measured;
        const std::vector<double> f = Figures(value, e, helperPasses);
        figures[row].push_back(f);
        std::fprintf(stderr, "run %d %s", r + 1, CandidateTable[row].Name);
        for (double x : f) std::fprintf(stderr, " %.1f", x);
        std::fprintf(stderr, " steal %lld\n", steal1 - steal0);
        if (raw) {
          for (int p = 0; p < passes; ++p) {
            std::fprintf(raw, "%s\t%d\t%d\t%.6f", CandidateTable[row].Name, r, p, value);
            for (int i = 0; i < BenchmarkStringCount; ++i) std::fprintf(raw, "\t%.9g", e.wall[p][i]);
            std::fprintf(raw, "\n");
          }
          std::fflush(raw);
        }
      }
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "run failed: %s\n", error.what());
    return ExitFailure;
  }
  if (raw) std::fclose(raw);

  PrintRunSpreadTable(rows, FigureNames, figures);
  std::printf("wall time per candidate run: plain %.2f s, extended (%d passes) %.2f s; steal ticks %lld\n",
              plainSeconds / measured, passes, extendedSeconds / measured, stealTotal);
  ReleaseBenchmarkStrings();
  return ExitSuccess;
}
