#include "benchmark/RowTiming.h"

#include "platform/FaultGuard.h"

namespace {

class InProcess final : public TimingPlace {
 public:
  TimingResult Time(const RowUnderTest& row, int64_t frequency, const StringTimedHandler& onStringTimed) const override {
    UseTimedRoutine(RoutineInThisProcess(row));
    return TimeCurrentCandidate(frequency, onStringTimed);
  }

  StableFigure Stable(const RowUnderTest& row, int64_t frequency, const StableBudget& budget,
                      const std::vector<int>& helpers) const override {
    UseTimedRoutine(RoutineInThisProcess(row));
    return TimeStableFigure(frequency, budget, helpers);
  }
};

}  // namespace

const TimingPlace& InProcessTiming() {
  static const InProcess place{};
  return place;
}

TimingResult TimeRow(const TimingPlace& place, const RowUnderTest& row, int64_t frequency,
                     const StringTimedHandler& onStringTimed) {
  return place.Time(row, frequency, onStringTimed);
}

TimedRow TimeRowRecord(const TimingPlace& place, const RowUnderTest& row, int64_t frequency,
                       const StringTimedHandler& onStringTimed) {
  TimedRow record;
  const StringTimedHandler keep = [&](int stringNumber, double figure) {
    record.Points.push_back(figure);
    if (onStringTimed) onStringTimed(stringNumber, figure);
  };
  try {
    const TimingResult result = place.Time(row, frequency, keep);
    record.Figure = result.Total;
    record.Last = result.Last;
    record.Timed = true;
  } catch (const std::exception& e) {
    record.Timed = false;
    record.Failure = e.what();
  }
  return record;
}

StableFigure TimeRowStable(const TimingPlace& place, const RowUnderTest& row, int64_t frequency,
                           const StableBudget& budget, const std::vector<int>& helpers) {
  // Put at the reference level here, in the process that runs the command,
  // so that rows timed in runner processes share its level.
  return PutAtReferenceLevel(place.Stable(row, frequency, budget, helpers));
}

TimedRow TimeRowInSteps(const TimingPlace& place, const RowUnderTest& row, const RowTimingSteps& steps) {
  TimedRow record;
  try {
    record.Address = RowAddressText(row);
    if (steps.AddressKnown) steps.AddressKnown(record.Address);
    const int64_t frequency = ReadBenchmarkFrequency();
    if (steps.Starting) steps.Starting();
    // One guard around the whole run: setting it up costs nothing per call,
    // and none of it may sit inside the timed loops.
    FaultGuard guard;
    const std::string address = record.Address;
    record = TimeRowRecord(place, row, frequency, steps.OnStringTimed);
    // The address the list shows: a runner process may have loaded the
    // user's file at another place than the one the rows were read from.
    record.Address = address;
  } catch (const std::exception& e) {
    record.Timed = false;
    record.Failure = e.what();
  }
  return record;
}
