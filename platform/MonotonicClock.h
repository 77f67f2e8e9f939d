#pragma once
// The high-resolution counter: CLOCK_MONOTONIC_RAW in nanoseconds, so the
// frequency is 1e9 ticks per second. Both calls report failure as false.
#include <cstdint>

bool ReadMonotonicTicks(int64_t& ticks);
bool MonotonicTicksPerSecond(int64_t& ticksPerSecond);
