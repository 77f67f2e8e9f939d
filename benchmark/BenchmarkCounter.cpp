#include "benchmark/BenchmarkCounter.h"

#include "platform/PerformanceCounter.h"

BenchmarkCounterSource PlatformBenchmarkCounter() { return {QueryPerformanceCounter, QueryPerformanceFrequency}; }

BenchmarkCounterSource BenchmarkCounter = PlatformBenchmarkCounter();
