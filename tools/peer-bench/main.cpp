// The steadier figure against a peer: Google Benchmark timing the same
// candidates on the same strings, both at the same wall time per run, taking
// turns run by run in one process, so that both meet the same machine.
// Printed, not asserted.
//
// Per run and candidate, in this order:
//  - Google Benchmark: one iteration is the 'T' and the 'X' call on each of
//    the 255 benchmark strings through a pointer to the routine; 10 repetitions of
//    --seconds / 10 each; the figure is the least repetition's time per
//    iteration (its own default control word, as any program of its own);
//  - the steadier figure (TimeStableFigure, the tool's control word and
//    helper processors) with a budget of the wall time Google Benchmark just
//    took, never going on when unsettled, so both look at the machine for
//    equally long.
// At the end, per candidate: both figures' medians, their run spreads (the
// largest pairwise spread, as the tool computes it), the ratio of ours to
// the peer's, the mean wall time of each, how many of our figures settled,
// and (raw%) the run spread of our figures as measured, before they were
// put at the reference level: what the drift reference is worth; and
// (least%) put at the level of the reference's single least time instead of
// its grouped one.
//
// Usage: peer-bench [--runs N] [--seconds S] [--only NAME,NAME,...] [--helpers K]
// --helpers K puts the steadier figure on K helper processors beside the
// calling one instead of the tool's StableProcessorCount - 1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "benchmark/BenchmarkCounter.h"
#include "benchmark/BenchmarkStrings.h"
#include "benchmark/RowTiming.h"
#include "benchmark/StableFigure.h"
#include "benchmark/Statistics.h"
#include "benchmark/TimingCore.h"
#include "candidates/CandidateRegistry.h"
#include "platform/FaultGuard.h"
#include "platform/GuardedCall.h"
#include "platform/ThreadPriority.h"
#include "platform/X87.h"
#include "platform/ExitCodes.h"
#include "tools/common/ToolOptions.h"

namespace {

const char* const DefaultKinds[] = {"CharPos_WQB_SSE2_1_a", "CharPos_QZV_MMX_1_a", "CharPos_Nox_Hll_1_a",
                                    "CharPos_YXTU_IA32_1_a", "CharPos_VXN_Hll_9_a", "CharPos_QZV_Hll_1_a"};

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Keeps the per-iteration times of the repetitions, not the aggregates.
class Collector : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) Failed = true;
      if (run.run_type == Run::RT_Iteration) Times.push_back(run.GetAdjustedRealTime());
    }
  }
  std::vector<double> Times;  // nanoseconds per iteration
  bool Failed = false;
};

// One Google Benchmark run of the routine `f`: the least repetition, in
// nanoseconds per iteration.
double PeerFigure(CharPosFunction f, double seconds) {
  benchmark::ClearRegisteredBenchmarks();
  benchmark::RegisterBenchmark("candidate",
                               [f](benchmark::State& state) {
                                 for (auto _ : state)
                                   for (const CountedString& s : BenchmarkStrings) {
                                     benchmark::DoNotOptimize(f('T', s.Data()));
                                     benchmark::DoNotOptimize(f('X', s.Data()));
                                   }
                               })
      ->Repetitions(10)
      ->MinTime(seconds / 10)
      ->Unit(benchmark::kNanosecond);
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  if (collector.Failed || collector.Times.empty()) throw std::runtime_error("Google Benchmark reported an error");
  return *std::min_element(collector.Times.begin(), collector.Times.end());
}

struct Kind {
  std::string Name;
  CharPosFunction Entry = nullptr;
  std::vector<double> Peer, Ours, Raw, ByLeast, PeerWall, OurWall;
  std::vector<StableFigure> Figures;  // ours, whole, for the way the tool takes a row's figure
  std::string Way;
  int Settled = 0;
};

}  // namespace

constexpr const char* Usage = "usage: peer-bench [--runs N] [--seconds S] [--only NAME,NAME,...] [--helpers K]\n";
constexpr const char* About =
    "Times candidates with Google Benchmark (least of 10 repetitions of S/10 seconds\n"
    "over the 255 strings) and with the steadier figure at the same wall time, taking\n"
    "turns, N runs; prints both figures' medians and run spreads and their ratio,\n"
    "ours taken per kind the way its runs scatter least, as --bench takes a row's.\n";

int main(int argc, char** argv) {
  const ToolCommandLine tool{
      "peer-bench", Usage, About,
      ToolOptions({
          LongOptionSpec{"runs", LongOptionKind::Value, "N", "runs, default {runs.default} (at least {runs.least})"}
              .Whole(2)
              .Defaults(20),
          LongOptionSpec{"seconds", LongOptionKind::Value, "S",
                         "Google Benchmark's time per figure, default {seconds.default}\n"
                         "({seconds.least} to {seconds.most})"}
              .Real(0.1, 3600)
              .Defaults(3),
          LongOptionSpec{"only", LongOptionKind::Value, "NAME,NAME,...",
                         "candidates by name, default six kinds of the catalogue"}
              .GivenOnce(),
          HelperCountOption(),
      })};
  int runs = 0;
  double seconds = 0;
  int helperCount = StableProcessorCount - 1;
  std::vector<std::string> names(std::begin(DefaultKinds), std::end(DefaultKinds));
  try {
    const ParsedArguments arguments = ParseToolArguments(tool, argc, argv);
    if (arguments.Has("help")) return PrintToolHelp(tool);
    runs = arguments.Whole("runs");
    seconds = arguments.Real("seconds");
    if (arguments.Has("helpers")) helperCount = arguments.Whole("helpers");
    if (arguments.Has("only")) {
      names.clear();
      std::istringstream list(arguments.Text("only"));
      for (std::string item; std::getline(list, item, ',');) names.push_back(item);
    }
  } catch (const EToolUsage& e) {
    return RefuseToolUsage(tool, e);
  }
  std::vector<Kind> kinds;
  for (const std::string& name : names) {
    Kind kind;
    kind.Name = name;
    for (const CandidateEntry& entry : CandidateTable)
      if (name == entry.Name) kind.Entry = entry.Entry;
    if (!kind.Entry) {
      std::fprintf(stderr, "peer-bench: no candidate %s\n", name.c_str());
      return 2;
    }
    kinds.push_back(kind);
  }

  // Google Benchmark reads its own flags; it gets none.
  int gbArgc = 1;
  char program[] = "peer-bench";
  char* gbArgv[] = {program, nullptr};
  benchmark::Initialize(&gbArgc, gbArgv);
  const bool raised = SetCurrentThreadPriority(ThreadPriority::Highest);
  PrepareThreadForGuardedCalls();
  InstallFaultHandlers();
  {
    X87ControlWordScope tool(ToolControlWord);
    BuildBenchmarkStrings();
  }
  const int64_t frequency = ReadBenchmarkFrequency();
  const std::vector<int> helpers = StableHelperProcessors(helperCount);
  std::printf("runs %d, about %.1f s per figure, priority raised: %s, helper processors:", runs, seconds,
              raised ? "yes" : "no");
  for (int h : helpers) std::printf(" %d", h);
  std::printf("\n");

  std::optional<double> leastLevel;
  try {
    for (int r = 0; r < runs; ++r) {
      for (Kind& kind : kinds) {
        const double t0 = WallSeconds();
        const double peer = PeerFigure(kind.Entry, seconds);
        const double t1 = WallSeconds();
        StableFigure ours;
        {
          X87ControlWordScope tool(ToolControlWord);
          FaultGuard guard;
          ours = TimeRowStable(InProcessTiming(), RoutineUnderTest(kind.Entry), frequency, StableBudget{t1 - t0, 1},
                               helpers);
        }
        const double t2 = WallSeconds();
        kind.Peer.push_back(peer);
        kind.Figures.push_back(ours);
        kind.Raw.push_back(ours.RawTotal);
        // Put at the level of the reference's single least instead, for
        // comparison: the first figure's sets it.
        if (!leastLevel && ours.ReferenceLeastNs) leastLevel = *ours.ReferenceLeastNs;
        kind.ByLeast.push_back(ours.ReferenceLeastNs ? ours.RawTotal * *leastLevel / *ours.ReferenceLeastNs : ours.RawTotal);
        kind.PeerWall.push_back(t1 - t0);
        kind.OurWall.push_back(t2 - t1);
        if (ours.Settled) ++kind.Settled;
        std::fprintf(stderr, "run %d %s: peer %.1f ns/iteration (%.1f s), ours %.2f (%.1f s, %s; as measured %.2f, "
                     "reference %.3f ns)\n",
                     r + 1, kind.Name.c_str(), peer, t1 - t0, ours.Total, t2 - t1, ours.Settled ? "settled" : "unsettled",
                     ours.RawTotal, ours.ReferenceNs.value_or(0));
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "peer-bench: %s\n", e.what());
    return 1;
  }

  // Ours as --bench takes a row's figure: the way its runs scatter least.
  for (Kind& kind : kinds) {
    const FigureMethod way = SteadiestFigureMethod(kind.Figures);
    for (const StableFigure& f : kind.Figures) kind.Ours.push_back(StableFigureBy(f, way).value_or(f).Total);
    kind.Way = FigureMethodName(way, static_cast<int>(helpers.size()) + 1);
  }
  std::printf("%-24s %12s %8s %10s %8s %8s %8s %8s %8s %8s %8s %s\n", "candidate", "peer.med_ns", "peer%", "ours.med", "ours%",
              "ratio", "peer_s", "ours_s", "settled", "raw%", "least%", "way");
  std::vector<double> ratios, peerMedians, ourMedians;
  for (const Kind& kind : kinds) {
    const double peerSpread = RunSpreadPercent(kind.Peer), ourSpread = RunSpreadPercent(kind.Ours);
    const double ratio = peerSpread > 0 ? ourSpread / peerSpread : 0;
    ratios.push_back(ratio);
    peerMedians.push_back(Median(kind.Peer));
    ourMedians.push_back(Median(kind.Ours));
    double peerWall = 0, ourWall = 0;
    for (double w : kind.PeerWall) peerWall += w;
    for (double w : kind.OurWall) ourWall += w;
    std::printf("%-24s %12.1f %8.2f %10.2f %8.2f %8.2f %8.2f %8.2f %5d/%d %8.2f %8.2f %s\n", kind.Name.c_str(), peerMedians.back(),
                peerSpread, ourMedians.back(), ourSpread, ratio, peerWall / runs, ourWall / runs, kind.Settled, runs,
                RunSpreadPercent(kind.Raw), RunSpreadPercent(kind.ByLeast), kind.Way.c_str());
  }
  std::printf("median ratio (ours / peer's run spread): %.2f\n", Median(ratios));
  if (kinds.size() >= 2)
    std::printf("rank agreement of the medians (Spearman): %.3f\n", SpearmanCorrelation(peerMedians, ourMedians));
  ReleaseBenchmarkStrings();
  return 0;
}
