// Figures of the timing run itself, printed, not asserted:
//  - the harness floor: what one timed call costs when the candidate does
//    nothing (the indirect call, the store and the loop counter), and the
//    benchmark value that floor alone produces;
//  - for every real candidate: its benchmark value and its run spread over
//    repeated runs, the figure Repeat Bench shows (largest pairwise spread of
//    the value texts), with green / yellow / red as the window colours it.
//
// To keep the spread down the run is pinned to one processor, at the highest
// priority the user may take, and every candidate gets one untimed warm-up
// run first (caches, branch predictors, the processor's clock ramping up).
//
// Usage: benchmark-bench [--runs N] [--only TEXT] [--slice K/N] [--cpu C]
//                        [--no-pin] [--floor-only]
// --slice K/N takes the rows whose index modulo N is K, so that N copies on N
// processors (--cpu) share the eighty candidates.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "benchmark/BenchmarkStrings.h"
#include "benchmark/RowTiming.h"
#include "benchmark/Spread.h"
#include "benchmark/TimingCore.h"
#include "candidates/CandidateRegistry.h"
#include "platform/FaultGuard.h"
#include "platform/MonotonicClock.h"
#include "platform/ThreadPriority.h"
#include "platform/X87.h"
#include "platform/Environment.h"
#include "platform/ExitCodes.h"
#include "platform/ProcessorThreads.h"
#include "tools/common/ToolOptions.h"

namespace {

CHARPOS_CC int32_t EmptyCandidate(uint32_t, const char*) { return 0; }

// Pins the process to processor `cpu` (the one it runs on now when -1);
// returns it, or -1.
int PinToProcessor(int cpu) {
  if (cpu < 0) cpu = CurrentProcessor();
  if (cpu < 0) return -1;
  return PinCallingThread(cpu) ? cpu : -1;
}

// One timing run of `row` as the window does it; the value text, or "9999"
// on failure.
std::string TimedValueText(const RowUnderTest& row) {
  try {
    FaultGuard guard;
    return BenchmarkValueText(TimeRow(InProcessTiming(), row, ReadBenchmarkFrequency(), nullptr).Total);
  } catch (const std::exception&) {
    return "9999";
  }
}

struct SpreadFigure {
  double percent = 0;
  std::string upper, lower;
};

// The largest spread over all pairs, as the run-spread field shows it.
SpreadFigure RunSpread(const std::vector<std::string>& values) {
  SpreadFigure best;
  for (size_t i = 0; i + 1 < values.size(); ++i)
    for (size_t j = i + 1; j < values.size(); ++j) {
      const auto spread = SpreadPercent(SpreadValue(values[i].substr(0, 5)), SpreadValue(values[j].substr(0, 5)));
      if (spread && *spread >= best.percent) best = {*spread, values[i], values[j]};
    }
  return best;
}

const char* ColourWord(double percent) { return percent > 5 ? "red" : percent > 2 ? "yellow" : "green"; }

void PrintFloor() {
  const RowUnderTest empty = RoutineUnderTest(EmptyCandidate);
  UseTimedRoutine(EmptyCandidate);
  volatile int32_t last = 0;
  int64_t least = INT64_MAX;
  for (int i = 0; i < 2000; ++i) least = std::min(least, MeasureBenchmarkCalls(BenchmarkStrings[0].Data(), &last));
  int64_t frequency = 1;
  MonotonicTicksPerSecond(frequency);
  const double nsPerCall = 1e9 * static_cast<double>(least) / static_cast<double>(frequency) / (2.0 * BenchCallCount);
  std::vector<std::string> values;
  TimedValueText(empty);
  for (int r = 0; r < 5; ++r) values.push_back(TimedValueText(empty));
  std::printf("harness floor: %.3f ns per timed call (least of 2000 measurements of %u calls)\n", nsPerCall,
              2 * BenchCallCount);
  std::printf("harness floor: benchmark value of an empty candidate %s (5 runs: ", values.back().c_str());
  for (const auto& v : values) std::printf("%s ", v.c_str());
  std::printf(")\n");
}

constexpr const char* Usage = "usage: benchmark-bench [--runs N] [--only TEXT] [--slice K/N] [--cpu C] [--no-pin] [--floor-only]\n";
constexpr const char* About =
    "Prints the timing harness's own cost per call and, for every candidate, its\n"
    "benchmark value and its run spread over N runs (default {runs.default}), pinned to one\n"
    "processor (C, or the one it starts on) at the highest priority allowed.\n";

}  // namespace

int main(int argc, char** argv) {
  const ToolCommandLine tool{
      "benchmark-bench", Usage, About,
      ToolOptions({
          LongOptionSpec{"runs", LongOptionKind::Value, "N", "runs per candidate (default {runs.default})"}
              .Whole(2)
              .Defaults(20),
          LongOptionSpec{"only", LongOptionKind::Value, "TEXT", "the candidates whose name holds TEXT"}.GivenOnce(),
          LongOptionSpec{"slice", LongOptionKind::Value, "K/N",
                         "the rows whose index modulo N is K, so that N copies\n"
                         "on N processors (--cpu) share the eighty"}
              .GivenOnce(),
          PinProcessorOption(),
          NoPinOption(),
          {"floor-only", LongOptionKind::Flag, "", "the harness floor alone"},
      })};
  int runs = 0;
  std::string only;
  bool pin = true, floorOnly = false;
  int sliceIndex = 0, sliceCount = 1, cpuWanted = -1;
  try {
    const ParsedArguments arguments = ParseToolArguments(tool, argc, argv);
    if (arguments.Has("help")) return PrintToolHelp(tool);
    runs = arguments.Whole("runs");
    only = arguments.Text("only");
    const SliceArgument slice = SliceOption(arguments, "slice");
    sliceIndex = slice.Index, sliceCount = slice.Count;
    if (arguments.Has("cpu")) cpuWanted = arguments.Whole("cpu");
    pin = !arguments.Has("no-pin");
    floorOnly = arguments.Has("floor-only");
  } catch (const EToolUsage& e) {
    return RefuseToolUsage(tool, e);
  }
  SetX87ControlWord(ToolControlWord);
  InstallFaultHandlers();
  const int cpu = pin ? PinToProcessor(cpuWanted) : -1;
  const bool raised = SetCurrentThreadPriority(ThreadPriority::Highest);
  std::printf("pinned to processor: %s, priority raised: %s\n", cpu >= 0 ? std::to_string(cpu).c_str() : "no",
              raised ? "yes" : "no");
  BuildBenchmarkStrings();
  PrintFloor();
  if (floorOnly) return 0;

  std::printf("%-24s %8s %8s %8s %8s %s\n", "candidate", "value", "min", "max", "spread%", "");
  double worst = 0;
  std::string worstName;
  for (int row = 0; row < CandidateCount; ++row) {
    const CandidateEntry& entry = CandidateTable[row];
    if (row % sliceCount != sliceIndex) continue;
    if (!only.empty() && std::string(entry.Name).find(only) == std::string::npos) continue;
    const RowUnderTest timed = RowAt(row);
    TimedValueText(timed);  // warm-up, not counted
    std::vector<std::string> values;
    for (int r = 0; r < runs; ++r) values.push_back(TimedValueText(timed));
    const SpreadFigure spread = RunSpread(values);
    std::vector<double> numbers;
    for (const auto& v : values) numbers.push_back(SpreadValue(v));
    std::sort(numbers.begin(), numbers.end());
    std::printf("%-24s %8s %8.0f %8.0f %8s %s\n", entry.Name, values.back().c_str(), numbers.front(), numbers.back(),
                SpreadPercentText(spread.percent).c_str(), ColourWord(spread.percent));
    std::fflush(stdout);
    if (spread.percent >= worst) worst = spread.percent, worstName = entry.Name;
  }
  std::printf("largest run spread over %d runs: %s %% (%s)\n", runs, SpreadPercentText(worst).c_str(), worstName.c_str());
  ReleaseBenchmarkStrings();
  return 0;
}
