/*
 * Times one candidate, or two against each other in rounds of four figures. The two round runners
 * share the order of figures and the averaging per side; the one with a precision goal also
 * recomputes the comparison from all rounds so far after each round and stops once its interval is
 * narrow enough. A separate estimate predicts how many rounds that will take.
 */
#include "benchmark/RepeatedTiming.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "benchmark/BenchmarkStrings.h"
#include "benchmark/RowTiming.h"

CandidateRun TimeCandidateRun(const TimingPlace& place, const RowUnderTest& row, int64_t frequency,
                              const std::vector<int>& helpers, const StableBudget& budget) {
  CandidateRun run;
  run.ValuePoints.reserve(BenchmarkStringCount);
  run.Value = TimeRow(place, row, frequency, [&run](int, double figure) { run.ValuePoints.push_back(figure); });
  run.Stable = TimeRowStable(place, row, frequency, budget, helpers);
  return run;
}

std::array<bool, 4> PairedRoundOrder(int round) {
  // A steady drift cancels within a round: if the four figures gain 1, 2, 3 and 4, A gains 1 + 4
  // and B gains 2 + 3, 5 each.
  if (round % 2 == 0) return {false, true, true, false};
  return {true, false, false, true};
}

std::vector<PairedRound> RunPairedRounds(int rounds, const std::function<double(bool b)>& figure,
                                         const std::function<void(int round, const PairedRound&)>& onRound) {
  std::vector<PairedRound> result;
  for (int round = 0; round < rounds; ++round) {
    double a = 0, b = 0;
    for (const bool isB : PairedRoundOrder(round)) (isB ? b : a) += figure(isB);
    result.push_back({a / 2, b / 2});
    if (onRound) onRound(round, result.back());
  }
  return result;
}

double HalfWidthPercent(const PairedComparison& comparison) {
  return PairedHalfWidthPercent(comparison.Ratio, comparison.CiLow, comparison.CiHigh);
}

int LikelyPairedRounds(int done, double halfWidthPercent, double precisionPercent, int mostRounds) {
  const int least = std::min(LeastPairedRounds, mostRounds);
  // One round has no scatter to extrapolate from: t would be asked for 0 degrees of freedom.
  if (done < 2 || !(precisionPercent > 0)) return std::max(done, least);
  if (done >= mostRounds) return done;
  // The width after `done` rounds is t(done - 1) x s / sqrt(done); the rounds'
  // scatter s stays, the rest shrinks with more rounds.
  const double scatter = halfWidthPercent * std::sqrt(static_cast<double>(done)) / StudentT975(done - 1);
  // With 4 rounds done, a half-width of 4 % and 2 % wanted, scatter is 4 x 2 / 3.18 = 2.51; 8
  // rounds give 2.10 %, 9 give 1.93 %, so 9 is returned.
  for (int m = std::max(done, least); m < mostRounds; ++m)
    if (StudentT975(m - 1) * scatter / std::sqrt(static_cast<double>(m)) <= precisionPercent) return m;
  return mostRounds;
}

PairedRun RunPairedRoundsToPrecision(int mostRounds, double precisionPercent, const std::function<double(bool b)>& figure,
                                     const std::function<void(int round, const PairedRound&)>& onRound) {
  if (mostRounds < LeastPairedRounds) throw std::invalid_argument("fewer rounds than a comparison needs");
  if (!(precisionPercent > 0)) throw std::invalid_argument("the precision is not positive");
  PairedRun run;
  for (int round = 0; round < mostRounds; ++round) {
    double a = 0, b = 0;
    for (const bool isB : PairedRoundOrder(round)) (isB ? b : a) += figure(isB);
    run.Rounds.push_back({a / 2, b / 2});
    if (onRound) onRound(round, run.Rounds.back());
    if (static_cast<int>(run.Rounds.size()) >= LeastPairedRounds &&
        HalfWidthPercent(ComparePaired(run.Rounds)) <= precisionPercent) {
      // Set in the last permitted round too, so false means that the rounds ran out first.
      run.PrecisionReached = true;
      break;
    }
  }
  return run;
}
