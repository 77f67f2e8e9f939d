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

// The counter's ticks per second; raises EFailure "QueryPerformanceFrequency
// failed" when it cannot be read.
int64_t ReadBenchmarkFrequency();

// Times CurrentCandidate on all benchmark strings, which must have been built,
// with the counter running at `frequency`. Raises EFailure
// "QueryPerformanceCounter failed" when the counter cannot be read. A fault
// inside the candidate, or a call that does not return, raises
// EProcessorFault. Run it inside a FaultGuard, which covers the tool's own
// arithmetic (a zero frequency).
TimingResult TimeCurrentCandidate(int64_t frequency, const StringTimedHandler& onStringTimed);

// One measurement on the characters of a counted string: the two call loops
// between two counter reads. Returns the elapsed ticks; raises like above.
// Exposed so that the harness floor can be measured on its own.
int64_t MeasureBenchmarkCalls(const char* str, volatile int32_t* last);

// The benchmark value text of a total: fixed, precision 8, no decimals.
std::string BenchmarkValueText(double total);
