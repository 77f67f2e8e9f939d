#pragma once
// --help and -h: every measuring and helper program answers them with its
// usage and what it does, on standard output, before it measures, writes or
// opens anything.
#include <cstdio>
#include <cstring>

inline bool IsHelpOption(const char* argument) {
  return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
}

// Prints `usage`, then `about`; returns the exit code (0) for main to end with.
inline int PrintHelp(const char* usage, const char* about) {
  std::fputs(usage, stdout);
  std::fputs(about, stdout);
  return 0;
}
