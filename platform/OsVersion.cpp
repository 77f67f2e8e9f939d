/*
 * Builds the version record from two sources: uname gives the kernel release, which is split into
 * three numbers, and the os-release text gives the distribution's name. Only a failing uname
 * raises; without an os-release file the name stays empty.
 */
#include "platform/OsVersion.h"

#include <sys/utsname.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "platform/Failure.h"
#include "platform/FixedTexts.h"
#include "platform/WholeFile.h"

void ParseKernelRelease(const std::string& release, uint32_t& major, uint32_t& minor, uint32_t& patch) {
  uint32_t parts[3] = {0, 0, 0};
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    if (at >= release.size() || release[at] < '0' || release[at] > '9') break;
    uint64_t value = 0;
    while (at < release.size() && release[at] >= '0' && release[at] <= '9') {
      value = value * 10 + static_cast<uint64_t>(release[at] - '0');
      // Clamped after each digit, so the next multiplication by ten cannot wrap the 64-bit value.
      if (value > 0xFFFFFFFFu) value = 0xFFFFFFFFu;
      ++at;
    }
    parts[i] = static_cast<uint32_t>(value);
    // "6.8.0-45-generic" gives 6, 8, 0; "6.1-rc2" stops at the dash and leaves the patch 0.
    if (at >= release.size() || release[at] != '.') break;
    ++at;
  }
  major = parts[0];
  minor = parts[1];
  patch = parts[2];
}

std::string PrettyNameOf(const std::string& osRelease) {
  std::istringstream lines(osRelease);
  std::string line;
  std::string value;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    std::string raw = line.substr(12);
    // A later PRETTY_NAME line replaces an earlier one.
    value.clear();
    if (!raw.empty() && (raw[0] == '"' || raw[0] == '\'')) {
      const char quote = raw[0];
      for (size_t i = 1; i < raw.size() && raw[i] != quote; ++i) {
        // Inside double quotes a backslash is dropped and the character after it kept, so an
        // escaped quote does not end the value.
        if (raw[i] == '\\' && quote == '"' && i + 1 < raw.size()) ++i;
        value += raw[i];
      }
    } else {
      value = raw;
    }
  }
  return value;
}

OsVersionRecord ReadOsVersion() {
  utsname names;
  if (uname(&names) != 0) RaiseOSError(errno, OsVersionCallName);
  OsVersionRecord record;
  record.PlatformId = OsPlatformLinux;
  ParseKernelRelease(names.release, record.MajorVersion, record.MinorVersion, record.BuildNumber);
  bool ok = false;
  std::string osRelease = ReadWholeFile("/etc/os-release", ok);
  if (!ok) osRelease = ReadWholeFile("/usr/lib/os-release", ok);
  const std::string pretty = PrettyNameOf(osRelease);
  // Copies at most 127 bytes; the zero-filled array keeps its last byte as terminator when a
  // longer name is cut.
  std::strncpy(record.ServicePackText, pretty.c_str(), sizeof record.ServicePackText - 1);
  return record;
}
