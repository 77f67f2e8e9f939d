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
#include "tools/common/ToolHelp.h"
#include "validation/StrictCheck.h"

constexpr const char* Usage = "usage: strict-check-bench\n";
constexpr const char* About =
    "Prints how long the strict check takes for each of the eighty built-in\n"
    "candidates and for all of them, and whether each one passed.\n";

int main(int argc, char** argv) {
  if (argc > 1) {
    if (IsHelpOption(argv[1])) return PrintHelp(Usage, About);
    // It takes no arguments: one it does not know stops it before the long run.
    std::fprintf(stderr, "strict-check-bench: unknown option %s\n%s", argv[1], Usage);
    return ExitUsage;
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
