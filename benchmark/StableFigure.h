#pragma once
// A second figure beside the benchmark value, in the same units, that moves
// far less when the machine's speed changes under the tool.
//
// On a shared machine the processor runs fast and slow by turns, in phases of
// seconds, and a slow phase can cover all three back-to-back measurements a
// string gets in the timing run. Here each string gets one measurement (40000
// 'T' + 40000 'X' calls, as in the timing run) in each of several passes over
// all strings, every pass in its own shuffled order, so a string's
// measurements lie seconds apart. The least of them is the string's count: a
// slowdown only lengthens measurements, and one fast moment per string is
// enough. The figure sums 30000 x least seconds / string number, like the value.
#include <cstdint>
#include <vector>

#include "benchmark/TimingCore.h"

constexpr int StablePassCount = 6;

struct StableFigure {
  double Total = 0;            // sum over strings of figure / string number
  std::vector<double> Points;  // per string (1..255 at [0..254]): 30000 x least seconds
  int Passes = 0;
};

// Elapsed ticks of every measurement: Elapsed[pass][string number - 1].
struct StablePasses {
  std::vector<std::vector<int64_t>> Elapsed;
};

// The arithmetic alone: per string the least elapsed count over the passes,
// turned into seconds at `frequency`. Raises EFailure when there are no
// passes, a pass does not hold one count per string, or the frequency is not
// positive.
StableFigure StableFigureOf(const StablePasses& passes, int64_t frequency);

// Order of the strings in each pass: a fixed shuffle sequence, so that two
// candidates timed one after the other see the same orders.
std::vector<std::vector<int>> StablePassOrders(int passes);

// Measures CurrentCandidate on the benchmark strings, which must have been
// built: `passes` passes, one measurement per string and pass through the
// timing run's own measurement (counter reads around the bare calls, nothing
// else between them). A candidate that breaks the calling contract raises
// EFailure, a fault inside it EProcessorFault, a counter failure EFailure, as
// in the timing run. Run it inside a FaultGuard.
StablePasses MeasureStablePasses(int passes);

// Both together, with the counter's frequency.
StableFigure TimeStableFigure(int64_t frequency, int passes = StablePassCount);
