// The places Save may propose, as Windows has them: the user's profile
// folder, Program Files and the Windows folder as the folders of installed
// programs, and what the user may write in.
#include <windows.h>

#include <cstdlib>

#include "report/SaveFolder.h"

namespace {
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : "";
}
}  // namespace

std::string UserHomeFolder() { return Variable("USERPROFILE"); }

std::vector<std::string> InstalledProgramFolders() {
  std::vector<std::string> folders;
  for (const char* name : {"ProgramFiles", "ProgramFiles(x86)", "SystemRoot"})
    if (const std::string folder = Variable(name); !folder.empty()) folders.push_back(folder);
  return folders;
}

bool UserMayWriteIn(const std::string& folder) {
  // What the user may do there is what a new file there shows.
  char probe[MAX_PATH];
  if (!GetTempFileNameA(folder.c_str(), "cpw", 0, probe)) return false;
  DeleteFileA(probe);
  return true;
}
