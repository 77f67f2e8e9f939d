// The places Save may propose on Linux: the program's folder, the working
// folder, the home folder, and the folders of installed programs.
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/ProgramPath.h"
#include "report/SaveFolder.h"

namespace {

std::string Canonical(const std::string& folder) {
  if (folder.empty()) return {};
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, error);
  return error ? folder : canonical.string();
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  const passwd* entry = getpwuid(geteuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

}  // namespace

bool UserMayWriteIn(const std::string& folder) {
  // The effective ids decide what the process may do, not the real ones.
  return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

SaveFolderPlaces CurrentSaveFolderPlaces() {
  SaveFolderPlaces places;
  places.Program = Canonical(ProgramFolder());
  std::error_code error;
  const std::filesystem::path working = std::filesystem::current_path(error);
  if (!error) places.Working = Canonical(working.string());
  places.Home = Canonical(HomeFolder());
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
  for (const std::string& folder : folders) places.Programs.push_back(Canonical(folder));
  return places;
}
