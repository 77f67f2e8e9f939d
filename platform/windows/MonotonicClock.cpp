// The high-resolution counter on Windows: QueryPerformanceCounter at the rate
// QueryPerformanceFrequency gives (10 MHz on current systems).
#include "platform/MonotonicClock.h"

#include <windows.h>

bool ReadMonotonicTicks(int64_t& ticks) {
  LARGE_INTEGER now;
  if (!QueryPerformanceCounter(&now)) return false;
  ticks = now.QuadPart;
  return true;
}

bool MonotonicTicksPerSecond(int64_t& ticksPerSecond) {
  LARGE_INTEGER rate;
  if (!QueryPerformanceFrequency(&rate) || rate.QuadPart <= 0) return false;
  ticksPerSecond = rate.QuadPart;
  return true;
}
