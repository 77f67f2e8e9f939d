// The places Save may propose, as Linux has them: the home folder, the
// folders of installed programs, and what the user may write in.
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "report/SaveFolder.h"

std::string UserHomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  const passwd* entry = getpwuid(geteuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

std::vector<std::string> InstalledProgramFolders() {
  std::vector<std::string> folders{"/bin",           "/sbin",           "/usr/bin",   "/usr/sbin",
                                   "/usr/local/bin", "/usr/local/sbin", "/usr/games", "/usr/local/games"};
  if (const char* path = std::getenv("PATH")) {
    const std::string list = path;
    for (size_t start = 0; start <= list.size();) {
      const size_t colon = std::min(list.find(':', start), list.size());
      // An empty entry means the working folder, which is no program folder
      // of the system's: leave it out.
      if (colon > start) folders.push_back(list.substr(start, colon - start));
      start = colon + 1;
    }
  }
  return folders;
}

bool UserMayWriteIn(const std::string& folder) {
  // The effective ids decide what the process may do, not the real ones.
  return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}
