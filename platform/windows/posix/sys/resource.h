#pragma once
// The calling thread's priority as a nice value, the way the Windows build
// gives it everywhere (platform/windows/EnvironmentReaders.cpp): the thread
// priority, sign reversed (HIGHEST, +2, is nice -2).
#include <windows.h>

#include <cerrno>

#define PRIO_PROCESS 0

inline int getpriority(int, int) {
  const int priority = GetThreadPriority(GetCurrentThread());
  if (priority == THREAD_PRIORITY_ERROR_RETURN) {
    errno = EPERM;
    return -1;
  }
  return -priority;
}

inline int setpriority(int, int, int nice) {
  const int priority = nice <= -2 ? THREAD_PRIORITY_HIGHEST : nice >= 2 ? THREAD_PRIORITY_LOWEST : -nice;
  if (SetThreadPriority(GetCurrentThread(), priority)) return 0;
  errno = EPERM;
  return -1;
}
