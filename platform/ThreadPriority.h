#pragma once
// Priority of the calling thread, as nice values: LOWEST is the starting nice
// value + 2, HIGHEST the starting value - 2. A user who may not raise priority
// gets the best that RLIMIT_NICE allows; only when even that fails is the call
// reported as failed.
enum class ThreadPriority { Lowest, Highest };

// False when the priority could not be set at all.
bool SetCurrentThreadPriority(ThreadPriority priority);

// The nice value a level asks for (within -20..19), so that a run can tell
// whether it got it.
int NiceValueOf(ThreadPriority priority);

// The platform call behind SetCurrentThreadPriority.
bool SetPlatformThreadPriority(ThreadPriority priority);

// Puts another setter in place for the lifetime of the scope, so that tests
// can make the call fail (an unprivileged user cannot be simulated as root).
class ScopedThreadPrioritySetter {
 public:
  using Setter = bool (*)(ThreadPriority);
  explicit ScopedThreadPrioritySetter(Setter setter);
  ~ScopedThreadPrioritySetter();
  ScopedThreadPrioritySetter(const ScopedThreadPrioritySetter&) = delete;
  ScopedThreadPrioritySetter& operator=(const ScopedThreadPrioritySetter&) = delete;

 private:
  Setter saved_;
};
