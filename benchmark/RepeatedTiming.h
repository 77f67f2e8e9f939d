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
#include "benchmark/Statistics.h"
#include "benchmark/TimingCore.h"

// One run of a candidate: the benchmark value by the unchanged timing run,
// then, right after it, the steadier figure.
struct CandidateRun {
  TimingResult Value;
  std::vector<double> ValuePoints;  // per string 1..255 at [0..254], as the window draws them
  StableFigure Stable;
};

// Times the selected row once (RowTiming.h), as CandidateRun says, the steadier figure on
// the calling processor and `helpers`. Needs the benchmark strings; raises
// as TimeCurrentCandidate and TimeStableFigure do. Run it inside a FaultGuard.
CandidateRun TimeCandidateRun(int64_t frequency, const std::vector<int>& helpers);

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
