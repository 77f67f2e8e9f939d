/*
 * Picks the folder to propose by asking for each place in turn, with the places gathered first and
 * the choice made by a function that touches no system state itself. Every place goes through the
 * same canonical form, because the choice compares plain text.
 */
#include "report/SaveFolder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/ProgramPath.h"

namespace {

// Empty stays empty, which marks a missing place. Resolving links lets /bin and /usr/bin compare
// equal where one links to the other.
std::string Canonical(const std::string& folder) {
  if (folder.empty()) return {};
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, error);
  return error ? folder : canonical.string();
}

}  // namespace

std::string ChooseSaveFolder(const SaveFolderPlaces& places,
                             const std::function<bool(const std::string& folder)>& userMayWrite) {
  const bool installed =
      std::find(places.Programs.begin(), places.Programs.end(), places.Program) != places.Programs.end();
  if (!places.Program.empty() && !installed && userMayWrite(places.Program)) return places.Program;
  if (!places.Working.empty() && userMayWrite(places.Working)) return places.Working;
  // Home is the last resort and is taken without asking userMayWrite.
  if (!places.Home.empty()) return places.Home;
  return places.Working;
}

SaveFolderPlaces CurrentSaveFolderPlaces() {
  SaveFolderPlaces places;
  places.Program = Canonical(ProgramFolder());
  std::error_code error;
  const std::filesystem::path working = std::filesystem::current_path(error);
  if (!error) places.Working = Canonical(working.string());
  places.Home = Canonical(UserHomeFolder());
  for (const std::string& folder : InstalledProgramFolders()) places.Programs.push_back(Canonical(folder));
  return places;
}

std::string ProposedSaveFolder() { return ChooseSaveFolder(CurrentSaveFolderPlaces(), UserMayWriteIn); }
