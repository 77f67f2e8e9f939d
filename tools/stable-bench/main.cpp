// Side-by-side run spreads of the benchmark value and of the steadier figure
// the tool reports (TimeStableFigure), for copy a of every group. Printed,
// not asserted.
//
// Per run and candidate, in this order (so that load on the machine hits both
// alike): the benchmark value, through the unchanged timing run; then the
// steadier figure on this processor and the helper processors (--helpers, or
// the tool's own choice). Also the steal time of the processor during each
// run (/proc/stat).
//
// Usage: stable-bench [--runs R] [--library] [--value-only] [--no-pin] [--cpu C]
//                     [--helpers C,C] [--slice K/N] [--only TEXT]
//        stable-bench --compare A B [--rounds N]
// --library is what stable-bench always measures now and is taken for the
// command lines that name it; --value-only times the value alone (the
// second column repeats it);
// --no-pin leaves the thread unpinned, to see what pinning is worth.
// --compare A B [--rounds N] compares two candidates on the steadier figure
// in A B B A rounds. The figures that were tried before this one are measured
// by tools/experiments/tried-figures.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "benchmark/BenchmarkStrings.h"
#include "benchmark/RepeatedTiming.h"
#include "benchmark/RowTiming.h"
#include "benchmark/StableFigure.h"
#include "benchmark/Statistics.h"
#include "benchmark/TimingCore.h"
#include "candidates/CandidateRegistry.h"
#include "platform/ExitCodes.h"
#include "platform/FaultGuard.h"
#include "platform/ProcessorThreads.h"
#include "platform/ThreadPriority.h"
#include "platform/X87.h"
#include "tools/common/RunSpreads.h"
#include "tools/common/ToolOptions.h"

namespace {

constexpr const char* Usage =
    "usage: stable-bench [--runs R] [--library] [--value-only] [--no-pin] [--cpu C] [--helpers C,C] [--slice K/N]\n"
    "                    [--only TEXT]\n"
    "       stable-bench --compare A B [--rounds N]\n";
constexpr const char* About =
    "For copy a of every group, run by run: the run spread of the benchmark value\n"
    "beside that of the steadier figure the tool reports, and the wall time of each;\n"
    "--compare times B against A on the steadier figure in A B B A rounds.\n";

}  // namespace

int main(int argc, char** argv) {
  const ToolCommandLine tool{
      "stable-bench", Usage, About,
      ToolOptions({
          LongOptionSpec{"runs", LongOptionKind::Value, "R", "runs over the candidates (default {runs.default})"}
              .Whole(2)
              .Defaults(20),
          {"library", LongOptionKind::Flag, "", "taken and ignored: what stable-bench always measures"},
          {"value-only", LongOptionKind::Flag, "", "the benchmark value alone (the second column repeats it)"},
          NoPinOption(),
          PinProcessorOption(),
          LongOptionSpec{"helpers", LongOptionKind::Value, "C,C", "the helper processors (default: the tool's choice)"}
              .GivenOnce(),
          LongOptionSpec{"slice", LongOptionKind::Value, "K/N", "the groups whose index modulo N is K"}.GivenOnce(),
          LongOptionSpec{"only", LongOptionKind::Value, "TEXT", "the groups whose name holds TEXT"}.GivenOnce(),
          {"compare", LongOptionKind::List, "A B", "B against A on the steadier figure, in A B B A rounds"},
          LongOptionSpec{"rounds", LongOptionKind::Value, "N", "rounds of --compare (default {rounds.default})"}
              .Whole(2)
              .Defaults(10)
              .With("compare"),
      })};
  bool pin = true, valueOnly = false;
  std::string compareA, compareB;
  std::vector<int> helperList;  // the helper processors, else the tool's choice
  int runs = 0, rounds = 0, sliceIndex = 0, sliceCount = 1, cpuWanted = -1;
  std::string only;
  try {
    const ParsedArguments arguments = ParseToolArguments(tool, argc, argv);
    if (arguments.Has("help")) return PrintToolHelp(tool);
    runs = arguments.Whole("runs");
    rounds = arguments.Whole("rounds");
    const SliceArgument slice = SliceOption(arguments, "slice");
    sliceIndex = slice.Index, sliceCount = slice.Count;
    if (arguments.Has("cpu")) cpuWanted = arguments.Whole("cpu");
    only = arguments.Text("only");
    helperList = ProcessorListOption(arguments, "helpers");
    pin = !arguments.Has("no-pin");
    valueOnly = arguments.Has("value-only");
    if (arguments.Has("compare")) {
      if (arguments.Values("compare").size() != 2) throw EToolUsage("--compare needs two candidates, A and B");
      compareA = arguments.Values("compare")[0];
      compareB = arguments.Values("compare")[1];
    }
  } catch (const EToolUsage& e) {
    return RefuseToolUsage(tool, e);
  }
  SetX87ControlWord(ToolControlWord);
  InstallFaultHandlers();
  // --no-pin leaves the calling thread free to move, to measure what pinning
  // is worth; the steal time is then read for all processors together.
  // The helpers are chosen from the allowed processors before the pin:
  // afterwards the thread's own mask names only the pinned one.
  std::vector<int> helpers = StableHelperProcessors();
  const int cpu = pin ? PinToProcessor(cpuWanted) : -1;
  helpers.erase(std::remove(helpers.begin(), helpers.end(), cpu), helpers.end());
  if (!helperList.empty()) helpers = helperList;
  const bool raised = SetCurrentThreadPriority(ThreadPriority::Highest);
  std::printf("pinned to processor: %s, priority raised: %s, runs %d, processors %zu\n",
              cpu >= 0 ? std::to_string(cpu).c_str() : "no", raised ? "yes" : "no", runs, helpers.size() + 1);
  std::printf("helper processors:");
  for (int h : helpers) std::printf(" %d", h);
  std::printf("\n");
  const std::vector<std::string> figureNames = {"value", "stable"};
  BuildBenchmarkStrings();

  std::vector<int> rows;
  for (int row = 0; row < CandidateCount; row += 4) {
    if ((row / 4) % sliceCount != sliceIndex) continue;
    if (!only.empty() && std::string(CandidateTable[row].Name).find(only) == std::string::npos) continue;
    rows.push_back(row);
  }
  const int64_t frequency = ReadBenchmarkFrequency();
  if (!compareA.empty()) {
    CharPosFunction a = nullptr, b = nullptr;
    for (const CandidateEntry& entry : CandidateTable) {
      if (compareA == entry.Name) a = entry.Entry;
      if (compareB == entry.Name) b = entry.Entry;
    }
    if (!a || !b) {
      std::fprintf(stderr, "no candidate %s\n", a ? compareB.c_str() : compareA.c_str());
      return ExitUsage;
    }
    try {
      FaultGuard guard;
      const auto figure = [&](CharPosFunction f) {
        return InProcessTiming().Stable(RoutineUnderTest(f), frequency, StableBudget{}, helpers).Total;
      };
      figure(a), figure(b);  // warm-up
      const double t0 = WallSeconds();
      const std::vector<PairedRound> paired = RunPairedRounds(
          rounds, [&](bool isB) { return figure(isB ? b : a); },
          [](int r, const PairedRound& round) { std::fprintf(stderr, "round %d: %.2f %.2f\n", r + 1, round.A, round.B); });
      const PairedComparison c = ComparePaired(paired);
      std::printf("a\tb\tratio\tci_low\tci_high\tverdict\n%s\t%s\t%.4f\t%.4f\t%.4f\t%s\n", compareA.c_str(),
                  compareB.c_str(), c.Ratio, c.CiLow, c.CiHigh, c.Verdict.c_str());
      std::printf("wall time: %.1f s for %d rounds\n", WallSeconds() - t0, rounds);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "comparison failed: %s\n", error.what());
      return ExitFailure;
    }
    return ExitSuccess;
  }
  std::map<int, std::vector<std::vector<double>>> figures;  // row -> run -> figure
  double plainSeconds = 0, stableSeconds = 0;
  long long stealTotal = 0;
  int measured = 0;
  try {
    FaultGuard guard;
    for (int row : rows) {  // one untimed warm-up each
      TimeRow(InProcessTiming(), RowAt(row), frequency, nullptr);
    }
    for (int r = 0; r < runs; ++r) {
      for (int row : rows) {
        const RowUnderTest timed = RowAt(row);
        const long long steal0 = StealTicks(cpu);
        const double t0 = WallSeconds();
        const double value = TimeRow(InProcessTiming(), timed, frequency, nullptr).Total;
        const double t1 = WallSeconds();
        const double stable =
            valueOnly ? value : InProcessTiming().Stable(timed, frequency, StableBudget{}, helpers).Total;
        const double t2 = WallSeconds();
        const long long steal1 = StealTicks(cpu);
        plainSeconds += t1 - t0;
        stableSeconds += t2 - t1;
        stealTotal += steal1 - steal0;
        ++measured;
        figures[row].push_back({value, stable});
        std::fprintf(stderr, "run %d %s %.1f %.1f steal %lld\n", r + 1, CandidateTable[row].Name, value, stable,
                     steal1 - steal0);
      }
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "run failed: %s\n", error.what());
    return ExitFailure;
  }

  PrintRunSpreadTable(rows, figureNames, figures);
  std::printf("wall time per candidate run: value %.2f s, steadier figure %.2f s; steal ticks %lld\n",
              plainSeconds / measured, stableSeconds / measured, stealTotal);
  ReleaseBenchmarkStrings();
  return ExitSuccess;
}
