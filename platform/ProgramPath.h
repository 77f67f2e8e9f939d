#pragma once
// Where the running program lives, as the module-file-name call gives it on
// the other platform: the full path of the executable, read from
// /proc/self/exe, or, where there is no /proc, from the name the program was
// started by (made absolute against the folder it started in, links
// resolved).
#include <string>

// Full path of the running executable; empty when the system does not say.
std::string ProgramFilePath();
// The same, read from the link `exeLink` instead of /proc/self/exe.
std::string ProgramFilePathFrom(const std::string& exeLink);
// The executable's file name without its folder.
std::string ProgramFileName();
// The executable's folder without a trailing slash.
std::string ProgramFolder();
