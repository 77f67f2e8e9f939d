// The readers of the run's environment on Windows. Thread priorities are
// given as nice values the way the Linux build has them: HIGHEST (+2) is
// nice -2, LOWEST (-2) nice +2. Windows keeps no steal time.
#include <windows.h>

#include <cstdio>

#include "platform/Environment.h"

int CurrentProcessor() { return static_cast<int>(GetCurrentProcessorNumber()); }

std::optional<int> CurrentNice() {
  const int priority = GetThreadPriority(GetCurrentThread());
  if (priority == THREAD_PRIORITY_ERROR_RETURN) return std::nullopt;
  return -priority;
}

std::optional<long long> ReadStealTicks(int) { return std::nullopt; }

double ClockTicksPerSecond() { return 100.0; }

std::string KernelText() {
  // RtlGetVersion says what the system is, whatever compatibility version
  // GetVersionEx reports to a program without a manifest.
  using RtlGetVersionCall = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  if (!ntdll) return "Windows";
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  const auto call = reinterpret_cast<RtlGetVersionCall>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  if (!call || call(&info) != 0) return "Windows";
  char text[96];
  std::snprintf(text, sizeof text, "Windows NT %lu.%lu.%lu x86", info.dwMajorVersion, info.dwMinorVersion,
                info.dwBuildNumber);
  std::string kernel = text;
  // Under Wine, say so: its figures are not those of Windows.
  using WineVersionCall = const char*(CDECL*)();
  if (const auto wine = reinterpret_cast<WineVersionCall>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version"))))
    kernel += std::string(" (Wine ") + wine() + ")";
  return kernel;
}

std::string DistributionText() { return ""; }
