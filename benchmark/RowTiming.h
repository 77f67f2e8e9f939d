#pragma once
// The timing run and the steadier figure on the selected row wherever its
// routine lives: the built-in rows in this process, a user's rows in their
// runner process (runner/), which runs the very same timing code there and
// sends back the figures. The drivers and the timing commands call these.
#include <cstdint>
#include <functional>
#include <vector>

#include "benchmark/StableFigure.h"
#include "benchmark/TimingCore.h"

// How rows whose routine is in another process are timed; installed by the
// layer that runs those processes. Each raises as the timing code does in
// this process, and ERunnerFailure when the process failed the row.
struct ElsewhereTiming {
  std::function<TimingResult(int row, int64_t frequency, const StringTimedHandler& onStringTimed)> Time;
  std::function<StableFigure(int row, int64_t frequency, const StableBudget& budget, const std::vector<int>& helpers)>
      Stable;
};
void SetElsewhereTiming(ElsewhereTiming elsewhere);

// TimeCurrentCandidate on the selected routine (CurrentCandidate, or the
// runner row CurrentCandidateRow when it stands in for one); the handler
// is called per string as the figures come in. Run it inside a FaultGuard.
TimingResult TimeSelectedRow(int64_t frequency, const StringTimedHandler& onStringTimed);

// TimeStableFigure on the selected row, put at the process's reference level
// (PutAtReferenceLevel). Run it inside a FaultGuard.
StableFigure TimeSelectedRowStable(int64_t frequency, const StableBudget& budget, const std::vector<int>& helpers);
