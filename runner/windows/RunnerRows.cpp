// The Windows build has no runner processes yet: a user's candidate file is
// refused with that said, instead of being run unguarded inside the tool.
#include "runner/RunnerRows.h"

#include "platform/Failure.h"

namespace {

double rowTimeLimitSeconds = DefaultRowTimeLimitSeconds;

[[noreturn]] void RefuseOwnCandidates(const std::string& what) {
  throw EFailure(what + ": own candidates are not available in the Windows build yet (they run in runner processes, "
                        "which this build does not have); use the Linux build, natively or under WSL2");
}

}  // namespace

void SetRowTimeLimitSeconds(double seconds) { rowTimeLimitSeconds = seconds; }
double RowTimeLimitSeconds() { return rowTimeLimitSeconds; }

std::vector<std::string> LoadCandidateFilesInRunners(const std::vector<std::string>& files) {
  if (!files.empty()) RefuseOwnCandidates(files.front());
  return {};
}

int AddRunnerTwins(const std::string& pattern) { RefuseOwnCandidates("CHARPOS_RUNNER_TWINS=" + pattern); }

void InstallRunnerHooks() {}
void SetRunnerFailureNotice(std::function<void(const std::string&, const std::string&)>) {}
int RunnerFailureCount() { return 0; }
void EndRunners() {}
void RemoveRunnerRows() {}
