#pragma once
// The operating system's version record, as the other platform gives it.
// Linux fills it from uname and os-release with the platform OsPlatformLinux.
#include <cstdint>
#include <string>

constexpr uint32_t OsPlatformWin32s = 0;
constexpr uint32_t OsPlatformWindows = 1;
constexpr uint32_t OsPlatformNT = 2;
constexpr uint32_t OsPlatformLinux = 0x4C;

struct OsVersionRecord {
  uint32_t MajorVersion = 0;
  uint32_t MinorVersion = 0;
  uint32_t BuildNumber = 0;
  uint32_t PlatformId = 0;
  // The service pack on the other system; the distribution's name here.
  char ServicePackText[128] = {};
};

// uname and os-release (PRETTY_NAME into ServicePackText); raises EOSError when uname fails.
OsVersionRecord ReadOsVersion();

// "major.minor.patch" of a kernel release text; missing parts are 0.
void ParseKernelRelease(const std::string& release, uint32_t& major, uint32_t& minor, uint32_t& patch);
// The PRETTY_NAME value of an os-release text, unquoted; empty when absent.
std::string PrettyNameOf(const std::string& osRelease);
