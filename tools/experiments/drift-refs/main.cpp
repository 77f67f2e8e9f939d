// What a drift reference sees: the steadier figure's passes, measured as the
// tool measures them (three processors, shuffled passes, a time budget),
// with four routines timed in the same moments as references beside the
// tool's own byte scan -- a vector scan, a scalar and an MMX routine of the
// catalogue, and the candidate itself on the reference's string -- so that
// which reference follows a candidate's drift from figure to figure can be
// worked out afterwards. Printed and written, not asserted.
//
// Usage: drift-refs [--runs R] [--budget S] [--helpers K] [--modes M,M] [--only NAME,NAME,...] [--out FILE]
// Per figure one line on standard output (see the header it prints); --out
// also writes, per figure, each thread's least count per string in each
// twentieth of the budget and each reference's measurements there (count,
// least, median), as text lines for later analysis.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "benchmark/BenchmarkCounter.h"
#include "benchmark/BenchmarkStrings.h"
#include "benchmark/StableFigure.h"
#include "benchmark/TimingCore.h"
#include "candidates/CandidateRegistry.h"
#include "platform/ExitCodes.h"
#include "platform/Failure.h"
#include "platform/FaultGuard.h"
#include "platform/ProcessorThreads.h"
#include "platform/ThreadPriority.h"
#include "platform/X87.h"
#include "tools/common/RunSpreads.h"
#include "tools/common/ToolOptions.h"

namespace {

constexpr const char* Usage =
    "usage: drift-refs [--runs R] [--budget S] [--helpers K] [--modes M,M] [--only NAME,NAME,...] [--out FILE]\n";
constexpr const char* About =
    "Measures the steadier figure's passes as the tool does, with four more routines timed beside its drift\n"
    "reference, R runs (default {runs.default}) of a budget of S seconds (default {budget.default}) per figure and mode; a mode is a\n"
    "processor count, with r for extra measurements of the heaviest strings (default 3). One line per figure;\n"
    "--out keeps every least and reference measurement for tools/experiments/drift-refs/spreads.py.\n";

constexpr int Slices = 20;       // fine stretches of the budget
constexpr int References = 5;    // 0 the tool's byte scan, 1 vector, 2 scalar asm, 3 MMX, 4 the candidate

struct RefMeasure {
  CharPosFunction Function = nullptr;
  uint32_t Calls = 0;
};

int64_t TimeReference(const RefMeasure& r, const char* str, volatile int32_t* last) {
  const CharPosFunction f = *static_cast<const volatile CharPosFunction*>(&r.Function);
  int64_t start = 0, stop = 0;
  if (!BenchmarkCounter.ReadCounter(start)) throw EFailure("counter");
  for (uint32_t n = r.Calls; n != 0; --n) *last = f('T', str);
  for (uint32_t n = r.Calls; n != 0; --n) *last = f('X', str);
  if (!BenchmarkCounter.ReadCounter(stop)) throw EFailure("counter");
  return stop - start;
}

struct ThreadData {
  // least[slice][string]
  std::vector<std::vector<int64_t>> Least = std::vector<std::vector<int64_t>>(Slices, std::vector<int64_t>(BenchmarkStringCount, BenchLeastStart));
  // ref[kind] in the order taken, with their slice
  std::vector<std::vector<int64_t>> Ref = std::vector<std::vector<int64_t>>(References);
  std::vector<std::vector<int>> RefSlice = std::vector<std::vector<int>>(References);
  int Passes = 0;
};

// Extra measurements per pass of the strings that weigh most in the total
// (string i counts 1/i): 0-based string numbers, spread over the pass.
const std::vector<int> Extras = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 4, 5, 6, 7};

void MeasureThread(int thread, int64_t budgetTicks, const std::vector<RefMeasure>& refs, bool repeats, ThreadData& out) {
  std::mt19937 shuffle(20250101u + static_cast<unsigned>(thread));
  std::vector<int> order(BenchmarkStringCount);
  std::iota(order.begin(), order.end(), 0);
  volatile int32_t last = 0;
  const char* refString = BenchmarkStrings[StableReferenceString - 1].Data();
  bool started = false;
  int64_t begin = 0, end = 0, measured = 0;
  const int64_t slice = std::max<int64_t>(1, budgetTicks / Slices);
  const auto sliceOf = [&](int64_t at) { return static_cast<int>(std::clamp<int64_t>((at - begin) / slice, 0, Slices - 1)); };
  std::vector<int> extras = Extras;
  for (;;) {
    std::shuffle(order.begin(), order.end(), shuffle);
    std::vector<int> seq;
    if (repeats) {
      std::shuffle(extras.begin(), extras.end(), shuffle);
      const size_t every = order.size() / (extras.size() + 1);
      for (size_t j = 0, e = 0; j < order.size(); ++j) {
        seq.push_back(order[j]);
        if ((j + 1) % every == 0 && e < extras.size()) seq.push_back(extras[e++]);
      }
    } else {
      seq = order;
    }
    bool timeUp = false;
    for (int index : seq) {
      if (started && out.Passes > 0 && end - begin >= budgetTicks) {
        timeUp = true;
        break;
      }
      int64_t start = 0;
      const int64_t elapsed = MeasureCandidateCalls(BenchmarkStrings[index].Data(), StableCallCount, &last, &start);
      if (!started) begin = start, started = true;
      end = std::max(end, start + elapsed);
      int64_t& least = out.Least[sliceOf(start)][index];
      least = std::min(least, elapsed);
      ++measured;
      int kind = -1;
      if (measured % StableReferenceEvery == 0) kind = 0;
      else if (measured % StableReferenceEvery == 2) kind = 1 + static_cast<int>((measured / StableReferenceEvery) % (References - 1));
      if (kind >= 0) {
        int64_t at = 0;
        BenchmarkCounter.ReadCounter(at);
        out.Ref[kind].push_back(TimeReference(refs[kind], refString, &last));
        out.RefSlice[kind].push_back(sliceOf(at));
      }
    }
    if (!timeUp) ++out.Passes;
    if (timeUp || end - begin >= budgetTicks) break;
  }
}

// One line: the tool's figure (least per string over everything), each
// reference's time per call (the byte scan also as its least), and the first
// three threads' own figures and byte-scan times.
void PrintFigureLine(int run, const std::string& label, const std::vector<ThreadData>& data,
                     const std::vector<RefMeasure>& refs, int64_t frequency) {
  const auto perCall = [&](int k) { return 1e9 / (static_cast<double>(frequency) * 2 * refs[k].Calls); };
  std::vector<int64_t> least(BenchmarkStringCount, BenchLeastStart);
  std::vector<double> threadTotals, threadRef0;
  int passes = 0;
  std::vector<std::vector<int64_t>> allRefs(References);
  for (const ThreadData& t : data) {
    std::vector<int64_t> own(BenchmarkStringCount, BenchLeastStart);
    for (const auto& slice : t.Least)
      for (int i = 0; i < BenchmarkStringCount; ++i) own[i] = std::min(own[i], slice[i]);
    for (int i = 0; i < BenchmarkStringCount; ++i) least[i] = std::min(least[i], own[i]);
    threadTotals.push_back(StableTotalOf(own, frequency));
    threadRef0.push_back(StableReferenceTicks(t.Ref[0], StableReferenceGroups / 3) * perCall(0));
    passes += t.Passes;
    for (int k = 0; k < References; ++k) allRefs[k].insert(allRefs[k].end(), t.Ref[k].begin(), t.Ref[k].end());
  }
  std::printf("%d\t%s\t%.3f\t%d", run, label.c_str(), StableTotalOf(least, frequency), passes);
  for (int k = 0; k < References; ++k) {
    // The byte scan is measured three times as often as each of the others.
    std::printf("\t%.4f", StableReferenceTicks(allRefs[k], StableReferenceGroups / (k == 0 ? 1 : 3)) * perCall(k));
    if (k == 0)
      std::printf("\t%.4f", static_cast<double>(*std::min_element(allRefs[0].begin(), allRefs[0].end())) * perCall(0));
  }
  for (size_t t = 0; t < 3; ++t) std::printf("\t%.3f", threadTotals[std::min(t, threadTotals.size() - 1)]);
  for (size_t t = 0; t < 3; ++t) std::printf("\t%.4f", threadRef0[std::min(t, threadRef0.size() - 1)]);
  std::printf("\n");
  std::fflush(stdout);
}

// Per thread its least per string in each slice ("L" lines, -1 where not
// measured) and each reference's measurements with their slices ("R" lines).
void WriteFigure(FILE* out, int run, const std::string& label, const std::vector<ThreadData>& data,
                 const std::vector<RefMeasure>& refs) {
  for (size_t t = 0; t < data.size(); ++t) {
    for (int s = 0; s < Slices; ++s) {
      std::fprintf(out, "L %d %s %zu %d", run, label.c_str(), t, s);
      for (int64_t v : data[t].Least[s]) std::fprintf(out, " %lld", static_cast<long long>(v == BenchLeastStart ? -1 : v));
      std::fprintf(out, "\n");
    }
    for (int k = 0; k < References; ++k) {
      std::fprintf(out, "R %d %s %zu %d %u", run, label.c_str(), t, k, refs[k].Calls);
      for (size_t j = 0; j < data[t].Ref[k].size(); ++j)
        std::fprintf(out, " %d:%lld", data[t].RefSlice[k][j], static_cast<long long>(data[t].Ref[k][j]));
      std::fprintf(out, "\n");
    }
  }
  std::fflush(out);
}

const CandidateEntry* Find(const std::string& name) {
  for (const CandidateEntry& entry : CandidateTable)
    if (name == entry.Name) return &entry;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const ToolCommandLine tool{
      "drift-refs", Usage, About,
      ToolOptions({
          LongOptionSpec{"runs", LongOptionKind::Value, "R", "runs"}.Whole(1).Defaults(20),
          LongOptionSpec{"budget", LongOptionKind::Value, "S", "seconds per figure"}.Whole(1).Defaults(
              DefaultStableBudgetSeconds),
          HelperCountOption(),
          LongOptionSpec{"modes", LongOptionKind::Value, "M,M", "processor counts, r after one for extra measurements"}
              .GivenOnce(),
          LongOptionSpec{"only", LongOptionKind::Value, "NAME,NAME,...", "the candidates (default: six kinds)"}.GivenOnce(),
          LongOptionSpec{"out", LongOptionKind::Value, "FILE", "every least and reference measurement"}.File().GivenOnce(),
      })};
  int runs = 0, helperCount = StableProcessorCount - 1;
  double budget = 0;
  std::string only = "CharPos_WQB_SSE2_1_a,CharPos_QZV_MMX_1_a,CharPos_Nox_Hll_1_a,CharPos_YXTU_IA32_1_a,CharPos_VXN_Hll_9_a,CharPos_QZV_Hll_1_a";
  std::string outPath;
  std::vector<std::string> modes = {"3"};  // processors, then "r" for the extra measurements
  try {
    const ParsedArguments arguments = ParseToolArguments(tool, argc, argv);
    if (arguments.Has("help")) return PrintToolHelp(tool);
    runs = arguments.Whole("runs");
    budget = arguments.Whole("budget");
    if (arguments.Has("helpers")) helperCount = arguments.Whole("helpers");
    only = arguments.Text("only", only);
    if (arguments.Has("modes")) {
      modes.clear();
      const std::string list = arguments.Text("modes");
      for (size_t from = 0; from <= list.size();) {
        const size_t comma = std::min(list.find(',', from), list.size());
        modes.push_back(list.substr(from, comma - from));
        from = comma + 1;
      }
    }
    outPath = arguments.Text("out");
  } catch (const EToolUsage& e) {
    return RefuseToolUsage(tool, e);
  }
  std::vector<const CandidateEntry*> kinds;
  for (size_t from = 0; from <= only.size();) {
    const size_t comma = std::min(only.find(',', from), only.size());
    const std::string name = only.substr(from, comma - from);
    const CandidateEntry* entry = Find(name);
    if (!entry) {
      std::fprintf(stderr, "drift-refs: no candidate %s\n", name.c_str());
      return ExitUsage;
    }
    kinds.push_back(entry);
    from = comma + 1;
  }
  const CandidateEntry* vector = Find("CharPos_WQB_SSE2_1_d");
  const CandidateEntry* scalar = Find("CharPos_YXTU_IA32_1_d");
  const CandidateEntry* mmx = Find("CharPos_QZV_MMX_1_d");
  if (!vector || !scalar || !mmx) {
    std::fprintf(stderr, "drift-refs: a reference routine is missing from the catalogue\n");
    return ExitFailure;
  }
  FILE* out = outPath.empty() ? nullptr : std::fopen(outPath.c_str(), "w");
  if (!outPath.empty() && !out) {
    std::fprintf(stderr, "drift-refs: cannot write %s\n", outPath.c_str());
    return ExitFailure;
  }
  SetX87ControlWord(ToolControlWord);
  InstallFaultHandlers();
  std::vector<int> allHelpers = StableHelperProcessors(helperCount);
  const int cpu = PinToProcessor(-1);
  allHelpers.erase(std::remove(allHelpers.begin(), allHelpers.end(), cpu), allHelpers.end());
  SetCurrentThreadPriority(ThreadPriority::Highest);
  BuildBenchmarkStrings();
  const int64_t frequency = ReadBenchmarkFrequency();
  const int64_t budgetTicks = std::llround(budget * static_cast<double>(frequency));
  std::printf("# processor %d helpers", cpu);
  for (int h : allHelpers) std::printf(" %d", h);
  std::printf(", budget %.0f s, frequency %lld\n", budget, static_cast<long long>(frequency));
  std::printf("run\tkind\traw\tpasses\tr0g\tr0l\tr1g\tr2g\tr3g\tr4g\tt0\tt1\tt2\tt0r0\tt1r0\tt2r0\n");
  try {
    FaultGuard guard;
    for (int r = 0; r < runs; ++r)
      for (const CandidateEntry* kind : kinds)
        for (size_t mi = 0; mi < modes.size(); ++mi) {
          // Modes take turns, the first one first on odd runs.
          const std::string& mode = modes[r % 2 == 0 ? mi : modes.size() - 1 - mi];
          const int processors = std::max(1, std::atoi(mode.c_str()));
          const bool repeats = mode.find('r') != std::string::npos;
          const std::vector<int> helpers(allHelpers.begin(),
                                         allHelpers.begin() + std::min<size_t>(allHelpers.size(), processors - 1));
          UseTimedRoutine(kind->Entry);
          for (const CountedString& s : BenchmarkStrings) CheckContractOn(s.Data());
          const std::vector<RefMeasure> refs = {{StableReference, StableReferenceCallCount},
                                                {vector->Entry, 4 * StableReferenceCallCount},
                                                {scalar->Entry, StableReferenceCallCount},
                                                {mmx->Entry, 2 * StableReferenceCallCount},
                                                {kind->Entry, StableReferenceCallCount}};
          std::vector<ThreadData> data(helpers.size() + 1);
          MeasureTogether(helpers, [&](int t) { MeasureThread(t, budgetTicks, refs, repeats, data[t]); });
          const std::string label = std::string(kind->Name) + "#" + mode;
          PrintFigureLine(r + 1, label, data, refs, frequency);
          if (out) WriteFigure(out, r + 1, label, data, refs);
        }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "drift-refs: %s\n", error.what());
    return ExitFailure;
  }
  if (out) std::fclose(out);
  ReleaseBenchmarkStrings();
  return ExitSuccess;
}
