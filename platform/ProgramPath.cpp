#include "platform/ProgramPath.h"

#include <unistd.h>

#include <vector>

std::string ProgramFilePath() {
  // The link's length is not known beforehand: grow until it fits.
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

std::string ProgramFileName() {
  const std::string path = ProgramFilePath();
  return path.substr(path.rfind('/') + 1);
}

std::string ProgramFolder() {
  const std::string path = ProgramFilePath();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}
