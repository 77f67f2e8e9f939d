// Loading a user's candidate file into this process, on Windows: refused,
// as the runner processes that would hold it are (runner/windows/).
#include "candidates/CandidateLoader.h"

namespace {
[[noreturn]] void Refuse(const std::string& path) {
  throw EFailure(path + ": own candidates are not available in the Windows build yet");
}
}  // namespace

std::vector<LoadedCandidate> LoadCandidateFile(const std::string& path) { Refuse(path); }
std::vector<std::string> CandidateSymbolsOfFile(const std::string& path) { Refuse(path); }
std::vector<CandidateSymbol> CandidateSymbolTableOfFile(const std::string& path) { Refuse(path); }
