/*
 * Makes the platform's monotonic clock the initial tick source.
 */
#include "benchmark/BenchmarkCounter.h"

#include "platform/FrozenData.h"
#include "platform/MonotonicClock.h"

BenchmarkCounterSource PlatformBenchmarkCounter() { return {ReadMonotonicTicks, MonotonicTicksPerSecond}; }

// Static initialisers in other files may run before this is set.
CHARPOS_FROZEN BenchmarkCounterSource BenchmarkCounter = PlatformBenchmarkCounter();
