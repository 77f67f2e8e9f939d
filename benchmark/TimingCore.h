#pragma once
// Timing of the selected candidate on the benchmark strings.
//
// Per string: three measurements, each 40000 calls with 'T' and then 40000
// calls with 'X' between two counter reads; the least elapsed count counts.
// The string's figure is 30000 x (least ticks / ticks per second); the run's
// total adds each figure divided by the string number, which is where 'T'
// stands in that string.
#include <cstdint>
#include <functional>
#include <string>

#include "candidates/CharPosFunction.h"

constexpr uint32_t BenchCallCount = 40000;
constexpr uint32_t BenchRepeatCount = 3;
constexpr uint32_t BenchScale = 30000;

// Start value of the least elapsed count: above any real elapsed count.
constexpr int64_t BenchLeastStart = 0x3FFFFFFF00000001LL;

struct TimingResult {
  double Total = 0.0;  // sum of figure / string number
  int32_t Last = 0;    // result of the final candidate call
};

// Called after each string with its number (1..255) and its figure.
using StringTimedHandler = std::function<void(int stringNumber, double figure)>;

// The counter's ticks per second; raises EFailure ClockRateFailedText when
// it cannot be read.
int64_t ReadBenchmarkFrequency();

// Makes `entry` the routine that the timing below calls: CurrentCandidate,
// through which the timed loop calls from its read-only page. Written only
// when it changes, since a runner process has made that page read-only
// once it serves its row. A null entry raises "Invalid function".
void UseTimedRoutine(CharPosFunction entry);

// Times CurrentCandidate on all benchmark strings, which must have been built,
// with the counter running at `frequency`. Raises EFailure
// ClockReadFailedText when the counter cannot be read. A fault
// inside the candidate, or a call that does not return, raises
// EProcessorFault. Run it inside a FaultGuard, which covers the tool's own
// arithmetic (a zero frequency).
TimingResult TimeCurrentCandidate(int64_t frequency, const StringTimedHandler& onStringTimed);

// What one measurement hands to the timed loop (TimedCalls.S, which has the
// offsets) and gets back.
struct TimedCalls {
  const char* Str;
  uint32_t Count;        // calls per sought character
  int64_t Start, Stop;   // the counter reads
  int32_t Last;          // result of the final call
  uint32_t Breaks;       // ContractBreak bits seen over all calls
  bool CounterFailed;
  int32_t LastT;         // result of the final call with 'T'
};

// What a routine answered on one string when called outside the timed loop,
// for the timed calls' results to be compared with: a routine that answers
// one way when checked and another while timed (it can see where it is
// called from) gets no figure.
struct TimedAnswers {
  int StringNumber = 0;
  int32_t T = 0, X = 0;
};
extern "C" __attribute__((regparm(1))) void TimedCandidateCalls(void* timedCalls);

// One guarded call of CurrentCandidate per sought character on `str`, made
// before the string is timed: a candidate that breaks the calling contract
// on every call fails here (EFailure with the register check's text or the
// state change), at the cost of two calls; the measurement itself sees a
// break on any of its calls. Returns the two calls' results, what the timed
// calls on string `stringNumber` must answer.
TimedAnswers CheckContractOn(const char* str, int stringNumber = 0);

// One measurement of CurrentCandidate: `count` calls with 'T', then `count`
// with 'X', between two counter reads. Returns the elapsed ticks and stores
// the final result in *last (and the first counter read in *start, when
// given). Raises EFailure with the register check's text
// when any call broke the calling contract, with the change when a call
// changed the x87 control word, MXCSR, the flags, a segment register or its
// caller's stack, ClockReadFailedText when the counter fails,
// and EProcessorFault on a fault or a call that does not return.
// With `expected`, the last result of each loop is compared with it as
// well: a mismatch raises EFailure AnswersDifferentlyWhileTimedText.
int64_t MeasureCandidateCalls(const char* str, uint32_t count, volatile int32_t* last, int64_t* start = nullptr,
                              const TimedAnswers* expected = nullptr);

// One measurement of the timing run (BenchCallCount calls per character),
// and afterwards the signal mask and the tool's handlers checked as well.
// Exposed so that the harness floor can be measured on its own.
int64_t MeasureBenchmarkCalls(const char* str, volatile int32_t* last, const TimedAnswers* expected = nullptr);

// The benchmark value text of a total: fixed, precision 8, no decimals.
std::string BenchmarkValueText(double total);
