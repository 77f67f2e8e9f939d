#include "benchmark/TimingCore.h"

#include <cstddef>
#include <string>

#include "benchmark/BenchmarkCounter.h"
#include "benchmark/BenchmarkStrings.h"
#include "candidates/CandidateRegistry.h"
#include "platform/Failure.h"
#include "platform/FaultGuard.h"
#include "platform/FixedTexts.h"
#include "platform/GuardedCall.h"
#include "platform/Interrupt.h"
#include "report/NumberText.h"

namespace {

[[noreturn]] __attribute__((noinline, cold)) void RaiseCounterFailed() {
  throw EFailure(ClockReadFailedText);
}

static_assert(offsetof(TimedCalls, Count) == 4);
static_assert(offsetof(TimedCalls, Start) == 8);
static_assert(offsetof(TimedCalls, Stop) == 16);
static_assert(offsetof(TimedCalls, Last) == 24);
static_assert(offsetof(TimedCalls, Breaks) == 28);
static_assert(offsetof(TimedCalls, CounterFailed) == 32);
static_assert(offsetof(TimedCalls, LastT) == 36);

[[noreturn]] __attribute__((noinline, cold)) void RaiseAnswersDiffer(const TimedAnswers& expected, char sought,
                                                                      int32_t got, int32_t right) {
  throw EFailure(std::string(AnswersDifferentlyWhileTimedText) + ": '" + sought + "' on benchmark string " +
                 std::to_string(expected.StringNumber) + " gave " + std::to_string(got) + " in the timed loop, " +
                 std::to_string(right) + " when called on its own");
}

}  // namespace

void UseTimedRoutine(CharPosFunction entry) {
  if (!entry) throw EFailure("Invalid function");
  if (CurrentCandidate != entry) CurrentCandidate = entry;
}

TimedAnswers CheckContractOn(const char* str, int stringNumber) {
  TakeContractBreaks();
  TimedAnswers answers;
  answers.StringNumber = stringNumber;
  answers.T = CallCandidate(CurrentCandidate, 'T', str);
  answers.X = CallCandidate(CurrentCandidate, 'X', str);
  if (const uint32_t breaks = TakeContractBreaks()) throw EFailure(ContractBreakText(breaks));
  if (const std::string changed = TakeStateBreakText(); !changed.empty()) throw EFailure(changed);
  return answers;
}

int64_t MeasureCandidateCalls(const char* str, uint32_t count, volatile int32_t* last, int64_t* start,
                              const TimedAnswers* expected) {
  TimedCalls m{str, count, 0, 0, 0, 0, false, 0};
  TakeContractBreaks();
  // One recovery point for the whole measurement, armed before the first
  // counter read: a fault in the candidate, or a candidate that never
  // returns, ends it with EProcessorFault and adds nothing to the timed loop.
  CallGuardedRegion(TimedCandidateCalls, &m);
  // No figure from a measurement during which the contract was broken, on
  // any of its calls, or the tool's state was changed.
  if (const uint32_t breaks = m.Breaks | TakeContractBreaks()) throw EFailure(ContractBreakText(breaks));
  if (const std::string changed = TakeStateBreakText(); !changed.empty()) throw EFailure(changed);
  if (m.CounterFailed) RaiseCounterFailed();
  if (expected && m.LastT != expected->T) RaiseAnswersDiffer(*expected, 'T', m.LastT, expected->T);
  if (expected && m.Last != expected->X) RaiseAnswersDiffer(*expected, 'X', m.Last, expected->X);
  *last = m.Last;
  if (start) *start = m.Start;
  return m.Stop - m.Start;
}

namespace {

// Runs `measure` and then compares the signal mask and the tool's handlers
// with what they were before it, putting them back either way.
template <class F>
auto WithSignalsChecked(F&& measure) {
  const SignalStateCheck signals;
  try {
    auto result = measure();
    if (const std::string changed = signals.Changes(); !changed.empty()) throw EFailure(changed);
    return result;
  } catch (const EProcessorFault&) {
    signals.Changes();
    throw;
  }
}

}  // namespace

int64_t MeasureBenchmarkCalls(const char* str, volatile int32_t* last, const TimedAnswers* expected) {
  return WithSignalsChecked([&] { return MeasureCandidateCalls(str, BenchCallCount, last, nullptr, expected); });
}

int64_t ReadBenchmarkFrequency() {
  int64_t frequency;
  if (!BenchmarkCounter.ReadFrequency(frequency)) throw EFailure(ClockRateFailedText);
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
    // The string's guarded calls and its three measurements, then the signal
    // state once more: a candidate that changes it fails the run.
    const int64_t least = WithSignalsChecked([&] {
      const TimedAnswers expected = CheckContractOn(str, i);
      int64_t least = BenchLeastStart;
      for (uint32_t m = 0; m < BenchRepeatCount; ++m) {
        const int64_t elapsed = MeasureCandidateCalls(str, BenchCallCount, &last, nullptr, &expected);
        if (elapsed < least) least = elapsed;
      }
      return least;
    });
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
