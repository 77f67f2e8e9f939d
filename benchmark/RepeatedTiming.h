#pragma once
// Timing runs repeated for a verdict that one run cannot give: one run of a
// candidate with both figures, and the paired rounds in which two candidates
// are compared. Shared by the commands without a window and the measurement
// tools, so that both time the same way.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "benchmark/StableFigure.h"
#include "benchmark/RowTiming.h"
#include "benchmark/Statistics.h"
#include "benchmark/TimingCore.h"

// One run of a candidate: the benchmark value by the unchanged timing run,
// then, right after it, the steadier figure.
struct CandidateRun {
  TimingResult Value;
  std::vector<double> ValuePoints;  // per string 1..255 at [0..254], as the window draws them
  StableFigure Stable;
};

// Times `row` at `place` once (RowTiming.h), as CandidateRun says, the
// steadier figure on the calling processor and `helpers` for `budget`. Needs
// the benchmark strings; raises as TimeCurrentCandidate and TimeStableFigure
// do. Run it inside a FaultGuard.
CandidateRun TimeCandidateRun(const TimingPlace& place, const RowUnderTest& row, int64_t frequency,
                              const std::vector<int>& helpers, const StableBudget& budget = {});

// The candidates of a round's four figures, false for A and true for B:
// A B B A in the first round, B A A B in the second, and so on by turns, so
// that neither candidate always goes first and a drift of the machine's speed
// within a round weighs on both alike.
std::array<bool, 4> PairedRoundOrder(int round);

// `rounds` rounds of PairedRoundOrder; `figure(false)` measures A,
// `figure(true)` B. A round's A and B are the means of its two figures of
// each. `onRound(round, result)` is called after every round (0-based).
// Whatever `figure` raises ends the rounds and passes through.
std::vector<PairedRound> RunPairedRounds(int rounds, const std::function<double(bool b)>& figure,
                                         const std::function<void(int round, const PairedRound&)>& onRound = {});

// Rounds a comparison runs at the least, whatever its interval says: fewer
// give an interval too unsure of its own width to stop on.
constexpr int LeastPairedRounds = 4;

// The half-width of a comparison's 95 % interval in percent of its ratio, as
// its verdict states it after the "±".
double HalfWidthPercent(const PairedComparison& comparison);

// The rounds a comparison will likely take in all, from its half-width after
// `done` rounds (the rounds' scatter stays, the t factor and the square root
// of the rounds shrink the width): at least `done` and LeastPairedRounds, at
// most `mostRounds`. For a time-left estimate that follows the rounds'
// real time instead of assuming the most rounds.
int LikelyPairedRounds(int done, double halfWidthPercent, double precisionPercent, int mostRounds);

struct PairedRun {
  std::vector<PairedRound> Rounds;
  bool PrecisionReached = false;
};

// Rounds as RunPairedRounds runs them, until the interval's half-width is at
// most `precisionPercent` (looked at from round LeastPairedRounds on) or
// `mostRounds` rounds are done. The rule looks at the width alone, never at
// whether the interval holds 1, so that stopping does not lean the verdict
// either way. Raises std::invalid_argument when mostRounds is below
// LeastPairedRounds or the precision is not positive.
PairedRun RunPairedRoundsToPrecision(int mostRounds, double precisionPercent, const std::function<double(bool b)>& figure,
                                     const std::function<void(int round, const PairedRound&)>& onRound = {});
