#pragma once
// A second figure beside the benchmark value, in the same units, that moves
// far less when the machine's speed changes under the tool.
//
// On a shared machine the processor runs fast and slow by turns, in phases of
// seconds, and a slow phase can cover all three back-to-back measurements a
// string gets in the timing run. Here each string gets one short measurement
// (4000 'T' + 4000 'X' calls, a tenth of the timing run's) in each of many
// passes over all strings, every pass in its own shuffled order, so a string's
// measurements lie spread over the whole run. The least of them, times ten, is
// the string's count: a slowdown only lengthens measurements, and one fast
// moment per string is enough; short measurements fit into short fast
// moments. The slow phases of one processor of a virtual machine are not
// those of another (the host shares each with other guests on its own
// schedule), so the same passes run at the same moments on two more
// processors as well, and the least is taken over all of them. The figure sums
// 30000 x least seconds / string number, like the value.
#include <cstdint>
#include <vector>

#include "benchmark/TimingCore.h"

constexpr int StablePassCount = 60;
// Calls per sought character in one measurement; the counts are scaled to the
// timing run's BenchCallCount.
constexpr uint32_t StableCallCount = 4000;
// Processors measuring at the same time, the calling one included.
constexpr int StableProcessorCount = 3;

struct StableFigure {
  double Total = 0;            // sum over strings of figure / string number
  std::vector<double> Points;  // per string (1..255 at [0..254]): 30000 x least seconds
  int Passes = 0;               // over all processors
};

// Elapsed ticks of every measurement: Elapsed[pass][string number - 1], the
// passes of all processors together.
struct StablePasses {
  std::vector<std::vector<int64_t>> Elapsed;
  std::vector<int> Processors;  // the helpers' processors, beside the calling one
};

// The arithmetic alone: per string the least elapsed count over the passes,
// scaled from StableCallCount to BenchCallCount calls and turned into seconds
// at `frequency`. Raises EFailure when there are no
// passes, a pass does not hold one count per string, or the frequency is not
// positive.
StableFigure StableFigureOf(const StablePasses& passes, int64_t frequency);

// Order of the strings in each pass on the calling processor (helper 0) or
// on helper h: fixed shuffle sequences, so that two candidates timed one after
// the other see the same orders, and one of their own for each processor, so
// that the processors measure different strings at any one moment.
std::vector<std::vector<int>> StablePassOrders(int passes, int processor = 0);

// Up to `count` processors for helpers: allowed ones other than the calling
// thread's, spread evenly over the allowed list (neighbours are more likely to
// share a core of the host). Fewer, or none, when fewer are allowed.
std::vector<int> StableHelperProcessors(int count = StableProcessorCount - 1);

// Measures CurrentCandidate on the benchmark strings, which must have been
// built: `passes` passes, one measurement per string and pass, built like the
// timing run's (counter reads around the bare calls through CurrentCandidate,
// nothing else between them, one guarded region each), on the calling thread and, at the same moments, on one
// thread pinned to each of `helpers`. A candidate that breaks the calling
// contract raises EFailure, a fault inside it EProcessorFault, a counter
// failure EFailure, as in the timing run, whichever thread met it. Run it
// inside a FaultGuard.
StablePasses MeasureStablePasses(int passes, const std::vector<int>& helpers = {});

// Both together, with the counter's frequency.
StableFigure TimeStableFigure(int64_t frequency, int passes = StablePassCount,
                              const std::vector<int>& helpers = StableHelperProcessors());
