// Thread priority on Windows: THREAD_PRIORITY_LOWEST and _HIGHEST, two steps
// below and above normal within the process's priority class. As nice values
// for the run's record: +2 and -2 around the start.
#include "platform/ThreadPriority.h"

#include <windows.h>

namespace {
ScopedThreadPrioritySetter::Setter currentSetter = SetPlatformThreadPriority;
}  // namespace

bool SetPlatformThreadPriority(ThreadPriority priority) {
  return SetThreadPriority(GetCurrentThread(),
                           priority == ThreadPriority::Lowest ? THREAD_PRIORITY_LOWEST : THREAD_PRIORITY_HIGHEST) != 0;
}

bool SetCurrentThreadPriority(ThreadPriority priority) { return currentSetter(priority); }

int NiceValueOf(ThreadPriority priority) { return priority == ThreadPriority::Lowest ? 2 : -2; }

ScopedThreadPrioritySetter::ScopedThreadPrioritySetter(Setter setter) : saved_(currentSetter) {
  currentSetter = setter;
}

ScopedThreadPrioritySetter::~ScopedThreadPrioritySetter() { currentSetter = saved_; }
