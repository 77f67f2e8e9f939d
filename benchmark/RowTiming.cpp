#include "benchmark/RowTiming.h"

#include "candidates/CandidateRegistry.h"

namespace {
ElsewhereTiming& Elsewhere() {
  static ElsewhereTiming elsewhere;
  return elsewhere;
}

const ElsewhereTiming& Required() {
  const ElsewhereTiming& elsewhere = Elsewhere();
  if (!elsewhere.Time || !elsewhere.Stable)
    throw EFailure("this row's routine runs in a runner process, and none can be started here");
  return elsewhere;
}
}  // namespace

void SetElsewhereTiming(ElsewhereTiming elsewhere) { Elsewhere() = std::move(elsewhere); }

TimingResult TimeSelectedRow(int64_t frequency, const StringTimedHandler& onStringTimed) {
  const int row = CurrentCandidateRow();
  if (!CandidateRowAt(row).InRunner) return TimeCurrentCandidate(frequency, onStringTimed);
  return Required().Time(row, frequency, onStringTimed);
}

StableFigure TimeSelectedRowStable(int64_t frequency, int passes, const std::vector<int>& helpers) {
  const int row = CurrentCandidateRow();
  if (!CandidateRowAt(row).InRunner) return TimeStableFigure(frequency, passes, helpers);
  return Required().Stable(row, frequency, passes, helpers);
}
