/*
 * Takes both figures of a candidate in one run, and compares two candidates through rounds of four
 * measurements whose order alternates with the round number.
 */
#include "benchmark/RepeatedTiming.h"

#include "benchmark/BenchmarkStrings.h"
#include "benchmark/RowTiming.h"

CandidateRun TimeCandidateRun(int64_t frequency, const std::vector<int>& helpers) {
  CandidateRun run;
  // Reserved up front so that the handler need not allocate between timed strings.
  run.ValuePoints.reserve(BenchmarkStringCount);
  run.Value = TimeSelectedRow(frequency, [&run](int, double figure) { run.ValuePoints.push_back(figure); });
  run.Stable = TimeSelectedRowStable(frequency, StablePassCount, helpers);
  return run;
}

std::array<bool, 4> PairedRoundOrder(int round) {
  if (round % 2 == 0) return {false, true, true, false};
  return {true, false, false, true};
}

std::vector<PairedRound> RunPairedRounds(int rounds, const std::function<double(bool b)>& figure,
                                         const std::function<void(int round, const PairedRound&)>& onRound) {
  std::vector<PairedRound> result;
  for (int round = 0; round < rounds; ++round) {
    double a = 0, b = 0;
    // If each figure comes out 1 higher than the one before, round 0 adds 0 + 3 to A and 1 + 2 to
    // B: both means rise by 1.5.
    for (const bool isB : PairedRoundOrder(round)) (isB ? b : a) += figure(isB);
    result.push_back({a / 2, b / 2});
    if (onRound) onRound(round, result.back());
  }
  return result;
}
