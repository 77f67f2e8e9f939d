#pragma once
// The timing run and the steadier figure of the row a command hands down,
// at the place it hands down with it: the built-in rows in this process, a
// user's rows in their runner process (runner/), which runs the very same
// timing code there and sends back the row's record (TimedRow) and the
// steadier figure. The window's commands and the timing commands call these.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "benchmark/StableFigure.h"
#include "benchmark/TimingCore.h"
#include "candidates/CandidateRegistry.h"

// One row of Benchmark, Benchmark All and Max Spread as a record: where its
// entry lies, its figure or why there is none, and the figure of every
// string as it came. (A run of --bench, which measures the steadier figure
// as well, is a CandidateRun: benchmark/RepeatedTiming.h.)
struct TimedRow {
  std::string Address;  // the entry's address text; empty when it was not reached
  bool Timed = false;   // false: the run failed, Failure says why
  double Figure = 0;    // the run's total (TimingResult::Total)
  int32_t Last = 0;     // the result of the final call
  std::vector<double> Points;  // the figure of string k + 1 at [k], as far as the run got
  std::string Failure;

  // The entry address's last hexadecimal digit; empty without an address.
  std::string AlignmentDigit() const { return Address.empty() ? std::string() : Address.substr(Address.size() - 1); }
};

// Where a row's routine is timed: in this process (InProcessTiming) or in
// the row's runner process (runner/RunnerRows.h, which runs the very same
// timing code there). The command picks the place with the row
// (app/RowPlace.h) and hands both down; nothing here looks at the
// selection.
class TimingPlace {
 public:
  // One timing run of the row (TimeCurrentCandidate on its routine), the
  // handler called per string as the figures come. Raises as the timing
  // code does, and ERunnerFailure when the row's process failed it.
  virtual TimingResult Time(const RowUnderTest& row, int64_t frequency, const StringTimedHandler& onStringTimed) const = 0;
  // TimeStableFigure on the row, as measured (not yet at a reference level).
  virtual StableFigure Stable(const RowUnderTest& row, int64_t frequency, const StableBudget& budget,
                              const std::vector<int>& helpers) const = 0;

 protected:
  ~TimingPlace() = default;
};

// This process: the row's routine made the one the timed loop calls
// (UseTimedRoutine). A runner row is refused with an EFailure: its address
// is another process's.
const TimingPlace& InProcessTiming();

// The timing run of `row` at `place`. Run it inside a FaultGuard.
TimingResult TimeRow(const TimingPlace& place, const RowUnderTest& row, int64_t frequency,
                     const StringTimedHandler& onStringTimed);

// The same run as a record, with everything but the address: the figure and
// the last result, or the failure that ended the run (its text as raised,
// the points as far as the run got), the handler called per string as
// TimeRow calls it. Lets no error escape but a Ctrl-C (EInterrupted). A
// runner process sends this record whole for the tool's Time request. Run
// it inside a FaultGuard.
TimedRow TimeRowRecord(const TimingPlace& place, const RowUnderTest& row, int64_t frequency,
                       const StringTimedHandler& onStringTimed);

// The steadier figure of `row` at `place`, put at this process's reference
// level (PutAtReferenceLevel). Run it inside a FaultGuard.
StableFigure TimeRowStable(const TimingPlace& place, const RowUnderTest& row, int64_t frequency,
                           const StableBudget& budget, const std::vector<int>& helpers);

// What the window does at the steps of one timing run, in this order: the
// entry's address is known, the counter's frequency was read and the strings
// are about to be timed, then each string's figure as it comes.
struct RowTimingSteps {
  std::function<void(const std::string& address)> AddressKnown;
  std::function<void()> Starting;
  StringTimedHandler OnStringTimed;
};

// The timing run of `row` at `place` inside a fault guard (TimeRowRecord),
// the address being the row's (RowAddressText). Lets no error escape: any
// failure (counter, processor fault, floating point, one of the steps) ends
// the record with Timed false and its message. A Ctrl-C still leaves as
// EInterrupted.
TimedRow TimeRowInSteps(const TimingPlace& place, const RowUnderTest& row, const RowTimingSteps& steps);
