// How fast --standings reads, and how much memory it takes: writes a
// collection of synthetic results into a temporary folder (--reports
// benchmark report files of one 80-line block each, from a tenth as many
// machines of eight targets, and --exports -B exports with 255 points per
// candidate; --help gives the defaults), then
// reads and ranks it --repeat times on one processor, and prints the wall
// and processor time of every round, their least, median and largest, and
// the peak memory beyond what the program had before the first round.
// Printed, not asserted.
//
// Usage: standings-bench [--reports N] [--exports N] [--repeat R] [--keep DIR]
//                        [--charpos PATH]
// --keep writes the collection into DIR and leaves it there. --charpos also
// runs "PATH --standings DIR" that often (output thrown away), on the same
// processor, and gives its time and its peak memory beside that of
// "PATH --version", the program's own start-up.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "candidates/CandidateRegistry.h"
#include "report/Export.h"
#include "report/ReportFiles.h"
#include "report/ReportLine.h"
#include "standings/Standings.h"
#include "standings/StandingsPage.h"
#include "platform/ExitCodes.h"
#include "tools/common/ToolOptions.h"

namespace {

const char* const Targets[] = {"AMD_64", "AMD_64X2", "Dothan", "Yonah", "Northwood", "Presler",
                               "Blended_SSE2_Intel_F6_M15", "Blended_SSE_AMD_F6_M8"};

std::string Cpu(int machine) {
  return "Processor " + std::to_string(machine) + " (GenuineIntel, type 0, family 6, model F, stepping " +
         std::to_string(machine % 16) + ")";
}

double Figure(int machine, int candidate, int run) {
  return 200 + (candidate * 37 + machine * 11) % 900 + (run * 7 + candidate) % 13;
}

void WriteCollection(const std::filesystem::path& root, int reports, int exports) {
  std::filesystem::create_directories(root);
  const int machines = std::max(1, reports / 10);
  for (int f = 0; f < reports; ++f) {
    const int machine = f % machines;
    // One folder per file, as handed in: the names are those the tool writes.
    const std::filesystem::path folder =
        root / ("machine-" + std::to_string(machine)) / ("run-" + std::to_string(f));
    std::filesystem::create_directories(folder);
    std::string text =
        ReportHeaderLine1("benchmark", "24.12.2026", "10:" + std::to_string(f % 60) + ":00", "charpos", "5.2.0",
                          "R- Q- O+") +
        "\r\n" +
        ReportHeaderLine2("Debian GNU/Linux 12 (bookworm) (NT.6.1.0) ",
                          Cpu(machine) + ", 2992.5 MHz, 4 CPU cores, 1 physical CPUs", "Intel MMX SSE SSE2") +
        "\r\n";
    for (int c = 0; c < CandidateCount; ++c)
      text += FormatReportLine({CandidateTable[c].Name, std::string(1, "0123456789ABCDEF"[c % 16]),
                                std::to_string(static_cast<int>(Figure(machine, c, f)))}) +
              "\r\n";
    text += "\r\n";
    std::ofstream((folder / ("CharPos_5.2.0_Benchmark_" + std::string(Targets[machine % 8]) + ".txt")).string(),
                  std::ios::binary)
        << text;
  }
  for (int e = 0; e < exports; ++e) {
    const int machine = e % machines;
    std::filesystem::create_directories(root / ("machine-" + std::to_string(machine)));
    ExportDocument d;
    d.Command = "benchmark";
    d.ToolVersion = "5.2.0";
    d.CpuText = Cpu(machine);
    for (int c = 0; c < CandidateCount; ++c) {
      ExportRun run;
      run.Value = Figure(machine, c, 1000 + e) + e / 13 % 100;  // no two exports alike
      for (int s = 1; s <= 255; ++s) run.ValuePoints.push_back(*run.Value / 255 * s * (1 + (s % 7) * 0.01));
      d.Lines.push_back(std::string(CandidateTable[c].Name) + "\t0\t" + std::to_string(static_cast<int>(*run.Value)));
      ExportCandidate candidate;
      candidate.Name = CandidateTable[c].Name;
      candidate.AlignmentDigit = "0";
      candidate.Runs = {run};
      d.Candidates.push_back(candidate);
    }
    WriteExportJson(d, (root / ("machine-" + std::to_string(machine)) / ("run-" + std::to_string(e) + ".json")).string());
  }
}

double Seconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void PrintSpread(const char* what, std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::printf("%-28s least %.3f s, median %.3f s, largest %.3f s (%zu rounds)\n", what, values.front(),
              values[values.size() / 2], values.back(), values.size());
}

// Runs the program with `arguments`, standard output and error thrown away;
// its wall time, and its resource use.
double RunProgram(const std::vector<std::string>& arguments, rusage& usage) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "standings-bench: cannot run %s\n", argv[0]);
    std::exit(1);
  }
  int status = 0;
  wait4(child, &status, 0, &usage);
  posix_spawn_file_actions_destroy(&actions);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

constexpr const char* Usage =
    "usage: standings-bench [--reports N] [--exports N] [--repeat R] [--keep DIR] [--charpos PATH]\n";
constexpr const char* About =
    "How fast --standings reads and ranks a large collection of synthetic results\n"
    "(default {reports.default} report files and {exports.default} exports), R rounds (default {repeat.default}) on one\n"
    "processor, and how much memory it takes.\n";

}  // namespace

int main(int argc, char** argv) {
  const ToolCommandLine tool{
      "standings-bench", Usage, About,
      ToolOptions({
          LongOptionSpec{"reports", LongOptionKind::Value, "N", "synthetic report files"}.Whole(0).Defaults(10000),
          LongOptionSpec{"exports", LongOptionKind::Value, "N", "synthetic exports"}.Whole(0).Defaults(1000),
          LongOptionSpec{"repeat", LongOptionKind::Value, "R", "rounds of reading them"}.Whole(1).Defaults(5),
          LongOptionSpec{"keep", LongOptionKind::Value, "DIR", "make the collection there and keep it"}.File().GivenOnce(),
          LongOptionSpec{"charpos", LongOptionKind::Value, "PATH",
                         "also run \"PATH --standings DIR\" that often, for its\n"
                         "time and peak memory beside \"PATH --version\"'s"}
              .File()
              .GivenOnce(),
      })};
  int reports = 0, exports = 0, repeat = 0;
  std::string keep, charpos;
  try {
    const ParsedArguments arguments = ParseToolArguments(tool, argc, argv);
    if (arguments.Has("help")) return PrintToolHelp(tool);
    reports = arguments.Whole("reports");
    exports = arguments.Whole("exports");
    repeat = arguments.Whole("repeat");
    keep = arguments.Text("keep");
    charpos = arguments.Text("charpos");
  } catch (const EToolUsage& e) {
    return RefuseToolUsage(tool, e);
  }
  // One processor: the one this started on.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof one, &one);

  std::filesystem::path root = keep;
  if (root.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "standings-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    root = pattern;
  }
  std::fprintf(stderr, "writing %d report files and %d exports into %s ...\n", reports, exports, root.c_str());
  // Written by a child, so that its memory does not count as ours.
  const pid_t writer = fork();
  if (writer == 0) {
    WriteCollection(root, reports, exports);
    _exit(0);
  }
  int status = 0;
  if (writer < 0 || waitpid(writer, &status, 0) != writer || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "standings-bench: could not write the collection\n");
    return 1;
  }
  uintmax_t bytes = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_regular_file()) bytes += entry.file_size();
  std::printf("collection: %d report files, %d exports, %.1f MB, on processor %d\n", reports, exports, bytes / 1e6,
              sched_getcpu());

  // The program first, while this process is still small: a spawned child
  // is counted with its parent's memory until it has started the program.
  if (!charpos.empty()) {
    rusage usage{};
    RunProgram({charpos, "--version"}, usage);
    const long startUp = usage.ru_maxrss;
    std::vector<double> runs, processor;
    long peak = 0;
    for (int r = 0; r < repeat; ++r) {
      runs.push_back(RunProgram({charpos, "--standings", root.string()}, usage));
      processor.push_back(Seconds(usage.ru_utime) + Seconds(usage.ru_stime));
      peak = std::max(peak, usage.ru_maxrss);
    }
    PrintSpread("charpos --standings, wall:", runs);
    PrintSpread("charpos --standings, processor:", processor);
    std::printf("charpos peak memory: %.1f MB for --version, %.1f MB for --standings: %.1f MB more\n",
                startUp / 1024.0, peak / 1024.0, (peak - startUp) / 1024.0);
  }
  std::vector<std::string> table;
  for (const CandidateEntry& entry : CandidateTable) table.push_back(entry.Name);
  const long startKiB = PeakKiB();
  std::vector<double> wall, cpu, pageWall;
  int notes = 0;
  size_t targets = 0;
  for (int r = 0; r < repeat; ++r) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    StandingsReader reader([&](const StandingsNote&) { ++notes; });
    reader.AddPath(root.string());
    Standings standings = reader.Rank(table);
    const auto read = std::chrono::steady_clock::now();
    getrusage(RUSAGE_SELF, &after);
    wall.push_back(std::chrono::duration<double>(read - start).count());
    cpu.push_back(Seconds(after.ru_utime) - Seconds(before.ru_utime) + Seconds(after.ru_stime) -
                  Seconds(before.ru_stime));
    // The page reads the exports with points again for the curves.
    reader.FillCurves(standings);
    const std::string page = StandingsPage(standings);
    pageWall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - read).count());
    targets = standings.Targets.size();
    std::printf("round %d: read and ranked in %.3f s (processor %.3f s), curves and page %.3f s, %zu targets, %d "
                "inputs\n",
                r + 1, wall.back(), cpu.back(), pageWall.back(), targets, reader.UsableInputs());
  }
  PrintSpread("read and rank, wall:", wall);
  PrintSpread("read and rank, processor:", cpu);
  PrintSpread("curves and page, wall:", pageWall);
  std::printf("peak memory: %.1f MB at start-up, %.1f MB after the rounds: %.1f MB more\n",
              startKiB / 1024.0, PeakKiB() / 1024.0, (PeakKiB() - startKiB) / 1024.0);
  if (notes) std::printf("%d notes on the input (none expected)\n", notes);
  std::fflush(stdout);
  if (keep.empty()) std::filesystem::remove_all(root);
  return 0;
}
