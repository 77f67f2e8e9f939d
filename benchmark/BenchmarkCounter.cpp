/*
 * Starts the replaceable tick source off on the platform's monotonic clock functions.
 */
#include "benchmark/BenchmarkCounter.h"

#include "platform/MonotonicClock.h"

BenchmarkCounterSource PlatformBenchmarkCounter() { return {ReadMonotonicTicks, MonotonicTicksPerSecond}; }

BenchmarkCounterSource BenchmarkCounter = PlatformBenchmarkCounter();
