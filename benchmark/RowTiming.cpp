#include "benchmark/RowTiming.h"

#include "candidates/CandidateRegistry.h"
#include "platform/FaultGuard.h"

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
  if (!RunnerRowSelected()) return TimeCurrentCandidate(frequency, onStringTimed);
  const TimedRow row = Required().Time(CurrentCandidateRow(), frequency, onStringTimed);
  if (!row.Timed) throw EFailure(row.Failure);
  TimingResult result;
  result.Total = row.Figure;
  result.Last = row.Last;
  return result;
}

TimedRow TimeSelectedRowRecord(int64_t frequency, const StringTimedHandler& onStringTimed) {
  TimedRow row;
  const StringTimedHandler keep = [&](int stringNumber, double figure) {
    row.Points.push_back(figure);
    if (onStringTimed) onStringTimed(stringNumber, figure);
  };
  try {
    if (RunnerRowSelected()) {
      // The runner's record is the row's; the figures it streamed meanwhile
      // stand only for a run that ended without one.
      row = Required().Time(CurrentCandidateRow(), frequency, keep);
      return row;
    }
    const TimingResult result = TimeCurrentCandidate(frequency, keep);
    row.Figure = result.Total;
    row.Last = result.Last;
    row.Timed = true;
  } catch (const std::exception& e) {
    row.Timed = false;
    row.Failure = e.what();
  }
  return row;
}

StableFigure TimeSelectedRowStable(int64_t frequency, const StableBudget& budget, const std::vector<int>& helpers) {
  // Put at the reference level here, in the process that runs the command,
  // so that rows timed in runner processes share its level.
  if (!RunnerRowSelected()) return PutAtReferenceLevel(TimeStableFigure(frequency, budget, helpers));
  return PutAtReferenceLevel(Required().Stable(CurrentCandidateRow(), frequency, budget, helpers));
}

TimedRow TimeCurrentRow(const RowTimingSteps& steps) {
  TimedRow row;
  try {
    row.Address = SelectedAddressText();
    if (steps.AddressKnown) steps.AddressKnown(row.Address);
    const int64_t frequency = ReadBenchmarkFrequency();
    if (steps.Starting) steps.Starting();
    // One guard around the whole run: setting it up costs nothing per call,
    // and none of it may sit inside the timed loops.
    FaultGuard guard;
    const std::string address = row.Address;
    row = TimeSelectedRowRecord(frequency, steps.OnStringTimed);
    // The address the list shows: a runner process may have loaded the
    // user's file at another place than the one the rows were read from.
    row.Address = address;
  } catch (const std::exception& e) {
    row.Timed = false;
    row.Failure = e.what();
  }
  return row;
}
