/*
 * Folds the raw monotonic clock's seconds and nanoseconds into one count: 2 s and 5 ns give
 * 2000000005.
 */
#include "platform/MonotonicClock.h"

#include <ctime>

bool ReadMonotonicTicks(int64_t& ticks) {
  timespec now;
  if (clock_gettime(CLOCK_MONOTONIC_RAW, &now) != 0) return false;
  ticks = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  return true;
}

bool MonotonicTicksPerSecond(int64_t& ticksPerSecond) {
  ticksPerSecond = 1000000000;
  return true;
}
