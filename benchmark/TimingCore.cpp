#include "benchmark/TimingCore.h"

#include <string>

#include "app/CandidateRegistry.h"
#include "benchmark/BenchmarkCounter.h"
#include "benchmark/BenchmarkStrings.h"
#include "platform/Failure.h"
#include "report/NumberText.h"

namespace {

[[noreturn]] __attribute__((noinline, cold)) void RaiseCounterFailed() {
  throw EFailure("QueryPerformanceCounter failed");
}

}  // namespace

// Kept out of line so that the timed loops stand on their own in the
// disassembly: between the two counter reads there is nothing but, per call,
// the two argument registers, the indirect call through CurrentCandidate, the
// store of the result and the loop counter. `last` is volatile so every result
// is really stored, and the candidate cannot be proved idle and dropped.
__attribute__((noinline)) int64_t MeasureBenchmarkCalls(const char* str, volatile int32_t* last) {
  int64_t start, stop;
  if (!BenchmarkCounter.ReadCounter(start)) RaiseCounterFailed();
  for (uint32_t n = BenchCallCount; n != 0; --n) *last = CurrentCandidate(static_cast<uint8_t>('T'), str);
  for (uint32_t n = BenchCallCount; n != 0; --n) *last = CurrentCandidate(static_cast<uint8_t>('X'), str);
  if (!BenchmarkCounter.ReadCounter(stop)) RaiseCounterFailed();
  return stop - start;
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
    const char* str = BenchmarkStrings[i - 1].Data();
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
