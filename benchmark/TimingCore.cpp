#include "benchmark/TimingCore.h"

#include <string>

#include "benchmark/BenchmarkCounter.h"
#include "benchmark/BenchmarkStrings.h"
#include "candidates/CandidateRegistry.h"
#include "platform/Failure.h"
#include "platform/GuardedCall.h"
#include "platform/Interrupt.h"
#include "report/NumberText.h"

namespace {

[[noreturn]] __attribute__((noinline, cold)) void RaiseCounterFailed() {
  throw EFailure("QueryPerformanceCounter failed");
}

}  // namespace

namespace {

struct Measurement {
  const char* Str;
  volatile int32_t* Last;
  int64_t Elapsed;
  bool CounterFailed;
};

// Kept out of line so that the timed loops stand on their own in the
// disassembly: between the two counter reads there is nothing but, per call,
// the two argument registers, the indirect call through CurrentCandidate, the
// store of the result and the loop counter. `last` is volatile so every result
// is really stored, and the candidate cannot be proved idle and dropped.
// Runs inside one guarded region (MeasureBenchmarkCalls), which a fault
// leaves without unwinding through here: nothing here may need cleaning up,
// and nothing may throw.
__attribute__((noinline, regparm(1))) void MeasureInRegion(void* argument) {
  Measurement& m = *static_cast<Measurement*>(argument);
  const char* str = m.Str;
  volatile int32_t* last = m.Last;
  int64_t start, stop;
  if (!BenchmarkCounter.ReadCounter(start)) {
    m.CounterFailed = true;
    return;
  }
  for (uint32_t n = BenchCallCount; n != 0; --n) *last = CurrentCandidate(static_cast<uint8_t>('T'), str);
  for (uint32_t n = BenchCallCount; n != 0; --n) *last = CurrentCandidate(static_cast<uint8_t>('X'), str);
  if (!BenchmarkCounter.ReadCounter(stop)) {
    m.CounterFailed = true;
    return;
  }
  m.Elapsed = stop - start;
}

// One guarded call per sought character before a string is timed. The timed
// loop calls the candidate bare and shares its registers with it, so a
// candidate that does not hand them back would derail the loop or scribble
// through its pointers; such a candidate fails the run here instead.
void CheckContractOn(const char* str) {
  TakeContractBreaks();
  CallCandidate(CurrentCandidate, 'T', str);
  CallCandidate(CurrentCandidate, 'X', str);
  if (TakeContractBreaks() != 0) throw EFailure("The candidate does not keep the registers of the calling contract");
}

}  // namespace

// One recovery point per measurement, armed before the first counter read:
// a fault in the candidate, or a candidate that never returns, ends the
// measurement with EProcessorFault and adds nothing to the timed loop.
int64_t MeasureBenchmarkCalls(const char* str, volatile int32_t* last) {
  Measurement m{str, last, 0, false};
  CallGuardedRegion(MeasureInRegion, &m);
  if (m.CounterFailed) RaiseCounterFailed();
  return m.Elapsed;
}

int64_t ReadBenchmarkFrequency() {
  int64_t frequency;
  if (!BenchmarkCounter.ReadFrequency(frequency)) throw EFailure("QueryPerformanceFrequency failed");
  return frequency;
}

TimingResult TimeCurrentCandidate(int64_t frequency, const StringTimedHandler& onStringTimed) {
  if (static_cast<int>(BenchmarkStrings.size()) != BenchmarkStringCount)
    throw EFailure("Benchmark strings not built");

  TimingResult result;
  volatile int32_t last = 0;
  for (int i = 1; i <= BenchmarkStringCount; ++i) {
    // Between strings, outside the timed loops: a Ctrl-C ends the run here.
    ThrowIfInterrupted();
    const char* str = BenchmarkStrings[i - 1].Data();
    CheckContractOn(str);
    int64_t least = BenchLeastStart;
    for (uint32_t m = 0; m < BenchRepeatCount; ++m) {
      const int64_t elapsed = MeasureBenchmarkCalls(str, &last);
      if (elapsed < least) least = elapsed;
    }
    // A zero frequency divides by zero here, which the unmasked x87 unit
    // raises as a floating-point fault: the run fails instead of plotting inf.
    const double figure = static_cast<double>(BenchScale) * (static_cast<double>(least) / static_cast<double>(frequency));
    result.Total += figure / i;
    if (onStringTimed) onStringTimed(i, figure);
  }
  result.Last = last;
  return result;
}

std::string BenchmarkValueText(double total) { return FormatFixed(total, 8, 0); }
