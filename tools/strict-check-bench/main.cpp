// Prints how long the strict check takes for each of the eighty built-in
// candidates and for all of them, and whether each one passed.
//
//   strict-check-bench
#include <chrono>
#include <cstdio>

#include "candidates/CandidateRegistry.h"
#include "platform/GuardedCall.h"
#include "platform/ExitCodes.h"
#include "platform/X87.h"
#include "tools/common/ToolOptions.h"
#include "validation/StrictCheck.h"

constexpr const char* Usage = "usage: strict-check-bench\n";
constexpr const char* About =
    "Prints how long the strict check takes for each of the eighty built-in\n"
    "candidates and for all of them, and whether each one passed.\n";

int main(int argc, char** argv) {
  // It takes no arguments: one it does not know stops it before the long run.
  const ToolCommandLine tool{"strict-check-bench", Usage, About, ToolOptions({})};
  try {
    if (ParseToolArguments(tool, argc, argv).Has("help")) return PrintToolHelp(tool);
  } catch (const EToolUsage& e) {
    return RefuseToolUsage(tool, e);
  }
  using Clock = std::chrono::steady_clock;
  PrepareThreadForGuardedCalls();
  SetX87ControlWord(ToolControlWord);

  int failed = 0;
  double total = 0, slowest = 0;
  const char* slowestName = "";
  for (const CandidateEntry& entry : CandidateTable) {
    const Clock::time_point start = Clock::now();
    const StrictCheckResult result = StrictCheck(entry.Entry);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    total += seconds;
    if (seconds > slowest) {
      slowest = seconds;
      slowestName = entry.Name;
    }
    if (!result.Passed) ++failed;
    std::printf("%-24s %8.1f ms  %7u probes  %s\n", entry.Name, seconds * 1000, result.Probes,
                result.Passed ? "passed" : result.Failure.c_str());
  }
  std::printf("all %zu: %.2f s, %.1f ms on average, slowest %s %.1f ms; %d failed\n", CandidateTable.size(), total,
              total * 1000 / CandidateTable.size(), slowestName, slowest * 1000, failed);
  return failed ? 1 : 0;
}
