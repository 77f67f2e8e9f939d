// The places Save may propose on Windows: the program's folder (unless it
// is under Program Files or the Windows folder), the working folder, and
// the user's profile folder.
#include <windows.h>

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

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : "";
}

}  // namespace

bool UserMayWriteIn(const std::string& folder) {
  // What the user may do there is what a new file there shows.
  char probe[MAX_PATH];
  if (!GetTempFileNameA(folder.c_str(), "cpw", 0, probe)) return false;
  DeleteFileA(probe);
  return true;
}

SaveFolderPlaces CurrentSaveFolderPlaces() {
  SaveFolderPlaces places;
  places.Program = Canonical(ProgramFolder());
  std::error_code error;
  const std::filesystem::path working = std::filesystem::current_path(error);
  if (!error) places.Working = Canonical(working.string());
  places.Home = Canonical(Variable("USERPROFILE"));
  for (const char* name : {"ProgramFiles", "ProgramFiles(x86)", "SystemRoot"})
    if (const std::string folder = Variable(name); !folder.empty()) places.Programs.push_back(Canonical(folder));
  return places;
}
