#pragma once
// The folder that Save proposes for the results file. The program's folder
// comes first, as on a desktop where the tool lives in a folder of its own;
// but a program installed among the system's programs (/usr/bin) lives where
// a user may not write, and where root should not, so the choice falls back
// to the current working folder and then to the home folder.
#include <functional>
#include <string>
#include <vector>

struct SaveFolderPlaces {
  std::string Program;                // the running program's folder
  std::string Working;                // the current working folder
  std::string Home;                   // the user's home folder
  std::vector<std::string> Programs;  // folders of installed programs (PATH and the system's own)
};

// The program's folder when the user may write there and it is none of
// `places.Programs`; otherwise the working folder when the user may write
// there; otherwise the home folder (or, without one, the working folder).
// Empty places are skipped. Folders are compared as given: pass them in the
// same (canonical) form.
std::string ChooseSaveFolder(const SaveFolderPlaces& places,
                             const std::function<bool(const std::string& folder)>& userMayWrite);

// True when the calling process, with its effective user and groups, may
// create files in `folder` (write and search permission on it).
bool UserMayWriteIn(const std::string& folder);

// This process's places: the program's folder, the working folder, HOME (or
// the password database's home), and the folders of PATH plus /bin, /sbin,
// /usr/bin, /usr/sbin, /usr/local/bin, /usr/local/sbin, /usr/games and
// /usr/local/games, all made canonical.
SaveFolderPlaces CurrentSaveFolderPlaces();
// What CurrentSaveFolderPlaces asks the system (per platform): the user's
// home folder, the folders of installed programs (before they are made
// canonical).
std::string UserHomeFolder();
std::vector<std::string> InstalledProgramFolders();

// ChooseSaveFolder(CurrentSaveFolderPlaces(), UserMayWriteIn).
std::string ProposedSaveFolder();
