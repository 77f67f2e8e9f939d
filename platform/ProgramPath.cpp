#include "platform/ProgramPath.h"

#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace {

// The working folder the program started in: a relative name the program
// was started by is relative to it, whatever the program does later.
std::string StartFolder() {
  static const std::string folder = [] {
    std::vector<char> buffer(PATH_MAX);
    return ::getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) : std::string();
  }();
  return folder;
}
// Taken while the program starts, before anything can change the folder.
const std::string startFolderAtLoad = StartFolder();

// The name the program was started by, as the kernel handed it over
// (AT_EXECFN), made absolute and with its links resolved as the /proc link
// would have it. Only a regular, executable file counts.
std::string StartedFileName() {
  const char* name = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  if (!name || !*name) return {};
  std::string path = name;
  if (path.front() != '/') {
    const std::string folder = StartFolder();
    if (folder.empty()) return {};
    path = folder + "/" + path;
  }
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return {};
  struct stat info;
  if (::stat(resolved, &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & 0111) == 0) return {};
  return resolved;
}

}  // namespace

std::string ProgramFilePathFrom(const std::string& exeLink) {
  // The link's length is not known beforehand: grow until it fits.
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlink(exeLink.c_str(), buffer.data(), buffer.size());
    if (n < 0) break;
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
  // No /proc (a container or a chroot without it): the name the program was
  // started by.
  return StartedFileName();
}

std::string ProgramFilePath() { return ProgramFilePathFrom("/proc/self/exe"); }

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
