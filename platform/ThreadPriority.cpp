#include "platform/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// The nice value the thread had when the tool started; both levels are
// relative to it, so a tool started with `nice` keeps its offset.
int StartingNice() {
  static const int value = [] {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    return errno == 0 ? nice : 0;
  }();
  return value;
}

ScopedThreadPrioritySetter::Setter currentSetter = SetPlatformThreadPriority;

// Who 0 is the calling thread itself: a runner's filter lets its threads
// change no other process's priority.
bool SetNice(int nice) {
  return setpriority(PRIO_PROCESS, 0, std::clamp(nice, -20, 19)) == 0;
}

}  // namespace

bool SetPlatformThreadPriority(ThreadPriority priority) {
  const int start = StartingNice();
  if (priority == ThreadPriority::Lowest) return SetNice(start + 2);
  if (SetNice(start - 2)) return true;
  // Not allowed to go that high: settle for the highest the user may have.
  // RLIMIT_NICE's soft limit r allows nice values down to 20 - r.
  rlimit limit{};
  int best = start - 2;
  if (getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    best = std::max(start - 2, 20 - static_cast<int>(limit.rlim_cur));
  // Never lower the priority while trying to raise it: when nothing better is
  // allowed, the current value is the highest the user can have.
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  if (errno == 0) best = std::min(best, current);
  return SetNice(best);
}

bool SetCurrentThreadPriority(ThreadPriority priority) { return currentSetter(priority); }

int NiceValueOf(ThreadPriority priority) {
  return std::clamp(StartingNice() + (priority == ThreadPriority::Lowest ? 2 : -2), -20, 19);
}

ScopedThreadPrioritySetter::ScopedThreadPrioritySetter(Setter setter) : saved_(currentSetter) {
  currentSetter = setter;
}

ScopedThreadPrioritySetter::~ScopedThreadPrioritySetter() { currentSetter = saved_; }
