// The timed-call floor in the tool's own process against the floor in a
// runner process, in paired rounds: an empty routine (returns 0 at once)
// timed by the unchanged timing run, the same file's routine loaded into
// this process and into a runner. Printed, not asserted. The timing loop
// lies at other addresses here than in charpos (this is another program),
// so placement weighs in as well; a paired --compare of a built-in and its
// twin (CHARPOS_RUNNER_TWINS) is the comparison without it.
//
// Usage: runner-floor FILE-WITH-CharPos_Empty [--rounds N]
// (the build makes owncandidates/libempty.so). Runs charpos beside it as the
// runner; the thread is not pinned, as the timing commands do not pin it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "app/RowPlace.h"
#include "benchmark/BenchmarkStrings.h"
#include "benchmark/RepeatedTiming.h"
#include "benchmark/RowTiming.h"
#include "benchmark/Statistics.h"
#include "candidates/CandidateRegistry.h"
#include "platform/FaultGuard.h"
#include "platform/ProgramPath.h"
#include "platform/ThreadPriority.h"
#include "platform/X87.h"
#include "runner/RunnerProcess.h"
#include "runner/RunnerRows.h"

#include "candidates/CandidateLoader.h"
#include "platform/ExitCodes.h"
#include "tools/common/ToolOptions.h"

namespace {
int RowNamed(const std::string& name) {
  for (int row = 0; row < CandidateRowCount(); ++row)
    if (CandidateRowAt(row).Name == name) return row;
  return -1;
}
constexpr const char* Usage = "usage: runner-floor FILE-WITH-CharPos_Empty [--rounds N]\n";
constexpr const char* About =
    "The benchmark value of an empty routine (CharPos_Empty from the file) loaded\n"
    "into this program and into a runner, in N paired rounds (default {rounds.default}).\n";

}  // namespace

int main(int argc, char** argv) {
  const ToolCommandLine tool{
      "runner-floor", Usage, About,
      ToolOptions({LongOptionSpec{"rounds", LongOptionKind::Value, "N", "paired rounds"}.Whole(2).Defaults(8)}),
      /*Positional=*/true};
  int rounds = 0;
  std::string file;
  try {
    const ParsedArguments arguments = ParseToolArguments(tool, argc, argv);
    if (arguments.Has("help")) return PrintToolHelp(tool);
    if (arguments.Others.size() != 1) throw EToolUsage("needs one file, the one with CharPos_Empty");
    file = arguments.Others.front();
    rounds = arguments.Whole("rounds");
  } catch (const EToolUsage& e) {
    return RefuseToolUsage(tool, e);
  }
  SetX87ControlWord(ToolControlWord);
  InstallFaultHandlers();
  SetCurrentThreadPriority(ThreadPriority::Highest);
  SetRunnerProgramPath(ProgramFolder() + "/charpos");
  try {
    std::vector<LoadedCandidate> inProcess = LoadCandidateFile(file);
    for (LoadedCandidate& row : inProcess) row.Name += "_here";
    AddCandidateRows(inProcess);
    LoadCandidateFilesInRunners({file});
    const int here = RowNamed("CharPos_Empty_here");
    const int there = RowNamed("CharPos_Empty");
    if (there < 0) throw EFailure(file + " has no CharPos_Empty");
    BuildBenchmarkStrings();
    const int64_t frequency = ReadBenchmarkFrequency();
    const auto figure = [&](bool inRunner) {
      const RowUnderTest row = RowAt(inRunner ? there : here);
      FaultGuard guard;
      return TimeRow(PlaceOf(row).Timing, row, frequency, nullptr).Total;
    };
    figure(false), figure(true);  // warm-up each
    const std::vector<PairedRound> paired = RunPairedRounds(rounds, figure, [](int round, const PairedRound& r) {
      std::printf("round %d: here %.2f, in the runner %.2f, ratio %.4f\n", round + 1, r.A, r.B, r.B / r.A);
      std::fflush(stdout);
    });
    const PairedComparison c = ComparePaired(paired);
    std::printf("floor (benchmark value of an empty routine), runner / here: %.4f [%.4f, %.4f] %s\n", c.Ratio, c.CiLow,
                c.CiHigh, c.Verdict.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "runner-floor: %s\n", e.what());
    EndRunners();
    return 1;
  }
  EndRunners();
  ReleaseBenchmarkStrings();
  return 0;
}
