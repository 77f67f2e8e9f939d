// Where the running program lives: GetModuleFileName of the executable.
#include "platform/ProgramPath.h"

#include <windows.h>

#include <vector>

std::string ProgramFilePathFrom(const std::string&) { return ProgramFilePath(); }

std::string ProgramFilePath() {
  // The path's length is not known beforehand: grow until it fits.
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

namespace {
size_t LastSeparator(const std::string& path) { return path.find_last_of("\\/"); }
}  // namespace

std::string ProgramFileName() {
  const std::string path = ProgramFilePath();
  const size_t separator = LastSeparator(path);
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string ProgramFolder() {
  const std::string path = ProgramFilePath();
  const size_t separator = LastSeparator(path);
  if (separator == std::string::npos) return {};
  return path.substr(0, separator);
}
