#pragma once
// The timing run and the steadier figure on the selected row wherever its
// routine lives: the built-in rows in this process, a user's rows in their
// runner process (runner/), which runs the very same timing code there and
// sends back the row's record (TimedRow) and the steadier figure. The
// window's commands and the timing commands call these.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "benchmark/StableFigure.h"
#include "benchmark/TimingCore.h"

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

// How rows whose routine is in another process are timed; installed by the
// layer that runs those processes. Time gives the row's record as that
// process made it (TimeSelectedRowRecord there), the streamed figures going
// to the handler as they come; both raise ERunnerFailure when the process
// failed the row, and as the timing code does for any other failure.
struct ElsewhereTiming {
  std::function<TimedRow(int row, int64_t frequency, const StringTimedHandler& onStringTimed)> Time;
  std::function<StableFigure(int row, int64_t frequency, const StableBudget& budget, const std::vector<int>& helpers)>
      Stable;
};
void SetElsewhereTiming(ElsewhereTiming elsewhere);

// TimeCurrentCandidate on the selected routine (CurrentCandidate, or the
// runner row CurrentCandidateRow when it stands in for one); the handler
// is called per string as the figures come in. Run it inside a FaultGuard.
// A runner row's failed record is raised as EFailure with its text.
TimingResult TimeSelectedRow(int64_t frequency, const StringTimedHandler& onStringTimed);

// The same run as a record, with everything but the address: the figure and
// the last result, or the failure that ended the run (its text as raised,
// the points as far as the run got), the handler called per string as
// TimeSelectedRow calls it. Lets no error escape but a Ctrl-C
// (EInterrupted). A runner process sends this record whole for the tool's
// Time request. Run it inside a FaultGuard.
TimedRow TimeSelectedRowRecord(int64_t frequency, const StringTimedHandler& onStringTimed);

// TimeStableFigure on the selected row, put at the process's reference level
// (PutAtReferenceLevel). Run it inside a FaultGuard.
StableFigure TimeSelectedRowStable(int64_t frequency, const StableBudget& budget, const std::vector<int>& helpers);

// What the window does at the steps of one timing run, in this order: the
// entry's address is known, the counter's frequency was read and the strings
// are about to be timed, then each string's figure as it comes.
struct RowTimingSteps {
  std::function<void(const std::string& address)> AddressKnown;
  std::function<void()> Starting;
  StringTimedHandler OnStringTimed;
};

// The timing run on the current row inside a fault guard (TimeSelectedRow).
// Lets no error escape: any failure (counter, processor fault, floating point,
// one of the steps) ends the record with Timed false and its message. A
// Ctrl-C still leaves as EInterrupted.
TimedRow TimeCurrentRow(const RowTimingSteps& steps);
