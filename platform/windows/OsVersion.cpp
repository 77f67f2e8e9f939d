// The version record straight from GetVersionEx: platform, major, minor,
// build and the service-pack text.
#include "platform/OsVersion.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "platform/Failure.h"
#include "platform/FixedTexts.h"

OsVersionRecord ReadOsVersion() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExA(&info)) RaiseOSError(static_cast<int>(GetLastError()), OsVersionCallName);
#pragma GCC diagnostic pop
  OsVersionRecord record;
  record.MajorVersion = info.dwMajorVersion;
  record.MinorVersion = info.dwMinorVersion;
  // On the 9x line the high word of the build number holds the version.
  record.BuildNumber = info.dwPlatformId == VER_PLATFORM_WIN32_NT ? info.dwBuildNumber : info.dwBuildNumber & 0xFFFF;
  record.PlatformId = info.dwPlatformId;
  std::memcpy(record.ServicePackText, info.szCSDVersion,
              std::min(sizeof record.ServicePackText - 1, std::strlen(info.szCSDVersion)));
  return record;
}
