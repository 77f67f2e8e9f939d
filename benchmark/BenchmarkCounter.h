#pragma once
// Where the timing run gets its ticks from. The platform's high-resolution
// counter by default; tests put in a counter that fails or hands out known
// ticks. Plain function pointers: the counter is read right at the edges of
// the timed region, so its own cost should be as small and as steady as it gets.
#include <cstdint>

struct BenchmarkCounterSource {
  bool (*ReadCounter)(int64_t& ticks);             // false on failure
  bool (*ReadFrequency)(int64_t& ticksPerSecond);  // false on failure
};

// The platform counter (ReadMonotonicTicks / MonotonicTicksPerSecond).
BenchmarkCounterSource PlatformBenchmarkCounter();

// The source the timing run uses.
extern BenchmarkCounterSource BenchmarkCounter;

// Puts `source` in place for the lifetime of the scope.
class ScopedBenchmarkCounter {
 public:
  explicit ScopedBenchmarkCounter(BenchmarkCounterSource source) : saved_(BenchmarkCounter) {
    BenchmarkCounter = source;
  }
  ~ScopedBenchmarkCounter() { BenchmarkCounter = saved_; }
  ScopedBenchmarkCounter(const ScopedBenchmarkCounter&) = delete;
  ScopedBenchmarkCounter& operator=(const ScopedBenchmarkCounter&) = delete;

 private:
  BenchmarkCounterSource saved_;
};
