#include "report/SaveFolder.h"

#include <algorithm>

std::string ChooseSaveFolder(const SaveFolderPlaces& places,
                             const std::function<bool(const std::string& folder)>& userMayWrite) {
  const bool installed =
      std::find(places.Programs.begin(), places.Programs.end(), places.Program) != places.Programs.end();
  if (!places.Program.empty() && !installed && userMayWrite(places.Program)) return places.Program;
  if (!places.Working.empty() && userMayWrite(places.Working)) return places.Working;
  if (!places.Home.empty()) return places.Home;
  return places.Working;
}

std::string ProposedSaveFolder() { return ChooseSaveFolder(CurrentSaveFolderPlaces(), UserMayWriteIn); }
