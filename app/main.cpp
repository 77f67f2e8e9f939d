// Program start and end: identify the processor, load the tool's x87 control
// word, create the main window and run the message loop; at the end release
// the long-lived strings. Without a display that can be opened the program
// still runs the unattended switches, on Qt's offscreen platform, and reports
// on standard error instead of in message boxes.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/BatchRunRecord.h"
#include "app/CommandLineSwitches.h"
#include "app/HeadlessCommands.h"
#include "app/LongOptions.h"
#include "app/MainForm.h"
#include "app/qt/Application.h"
#include "app/qt/DisplayCheck.h"
#include "benchmark/BenchmarkStrings.h"
#include "candidates/CandidateLoader.h"
#include "candidates/CandidateRegistry.h"
#include "platform/X87.h"
#include "runner/RunnerMain.h"
#include "runner/RunnerRows.h"
#include "sysinfo/VeltrixCPUID.h"
#include "validation/ValidationTests.h"

namespace {

void PrintHelp() {
  std::fputs(
      "Usage: charpos [--candidate FILE ...] [--json FILE] [--csv FILE] [switch ...]\n"
      "       charpos [--candidate FILE ...] --list | --validate PATTERN... | --check PATTERN...\n"
      "       charpos [--candidate FILE ...] --bench PATTERN... [--runs N] [--json FILE] [--csv FILE]\n"
      "       charpos [--candidate FILE ...] --compare A B [--rounds N] [--json FILE] [--csv FILE]\n"
      "\n"
      "Validates and benchmarks the eighty CharPos candidates, and your own ones\n"
      "loaded with --candidate. Without arguments the window opens for interactive\n"
      "use. Any argument other than the long options makes the window handle the\n"
      "switches below once it is shown; an argument that is no switch is ignored.\n"
      "\n"
      "Switches (a hyphen or a slash, then one letter, in either case: -c, /C, -C):\n"
      "  -C   delete the validation and benchmark report files first\n"
      "       (the results file is never deleted)\n"
      "  -B   run Benchmark All, append to the benchmark report file, then end\n"
      "  -V   run Validate All, append to the validation report file, then end\n"
      "       (with both -B and -V only Benchmark All runs; -CB is no switch)\n"
      "\n"
      "Long options (anywhere on the line, taken out before the switches are read):\n"
      "  --help                print this text and end\n"
      "  --candidate FILE      load your own candidates from a 32-bit shared object:\n"
      "                        every exported function named CharPos_* becomes one\n"
      "                        more row after the eighty, ordered by name (repeat the\n"
      "                        option for more files; they keep the order given).\n"
      "                        Loading runs the file's code: it is loaded, and its\n"
      "                        routines run, in runner processes of their own\n"
      "                        (charpos started once more, one per row):\n"
      "                        whatever a routine does to that process (ends it,\n"
      "                        crashes it, hangs, forks, leaves threads or signal\n"
      "                        handlers changed) fails that row with the reason, and\n"
      "                        the next row gets a new runner. A file that cannot be\n"
      "                        loaded, is not 32-bit or exports no CharPos_ function\n"
      "                        ends the program with exit code 2, the file named; a\n"
      "                        file whose initialisation crashes or takes more than\n"
      "                        10 s keeps its rows, and each fails with that reason.\n"
      "  --row-time-limit SECONDS\n"
      "                        how long the validation and the strict check of one\n"
      "                        row of such a file may take (default 30); a row that\n"
      "                        takes longer while its calls return fails as too slow,\n"
      "                        a call that does not return within 10 s as such.\n"
      "The commands below run without a window and instead of it, each printing one\n"
      "tab-separated line per row on standard output and progress on standard error;\n"
      "exit code 0 when every row passed (or was timed), 1 when any failed, 2 on bad\n"
      "usage (a pattern that matches no row). PATTERN is a shell-style pattern such as\n"
      "'CharPos_Mine*' (quote it); the patterns run up to the next option or switch.\n"
      "  --list                index (from 1), name, address, alignment digit and\n"
      "                        source (the built-in group, or the file) of every row\n"
      "  --validate PATTERN... the fourteen validation tests on every matching row:\n"
      "                        name, Passed or Failed and why; no report file\n"
      "  --check PATTERN...    the strict check of the calling contract (every start\n"
      "                        alignment, inaccessible pages right after the allowed\n"
      "                        reads and right before the length field, junk in EAX,\n"
      "                        registers and x87 stack after every call): name,\n"
      "                        Passed or Failed and the first failing probe\n"
      "  --bench PATTERN...    times every matching row N times (--runs N, default 5,\n"
      "                        at least 2), run by run over all rows after one\n"
      "                        warm-up each; every run is the benchmark value and,\n"
      "                        right after it, the steadier figure (sixty short\n"
      "                        passes on this and two more processors, least per\n"
      "                        string). A header line, then per row: name,\n"
      "                        alignment, value_median, value_min, value_max,\n"
      "                        value_spread_pct, stable_median, stable_min,\n"
      "                        stable_max, stable_spread_pct, runs. A row that\n"
      "                        fails keeps its name and alignment, the other\n"
      "                        columns empty; the failure is said on standard error.\n"
      "                        About 3 to 4 times the plain timing run per run.\n"
      "  --compare A B         B against A on the steadier figure in rounds A B B A,\n"
      "                        then B A A B, by turns (--rounds N, default 8, at\n"
      "                        least 2), after one warm-up each; A and B are names\n"
      "                        or patterns that match one row each. A header line\n"
      "                        and one line: a, b, ratio (B / A), ci_low, ci_high\n"
      "                        (95 % interval), verdict, rounds.\n"
      "  --json FILE           also write what --bench, --compare, -B or -V measured\n"
      "  --csv NAME.csv        as one JSON document, or as NAME.csv, NAME-points.csv\n"
      "                        and NAME-environment.csv: the lines, every run's figures,\n"
      "                        the 255 per-string points, processor, clock, allowed\n"
      "                        and used processors, nice values, steal time, system.\n"
      "                        Written after the run, beside the report file; a file\n"
      "                        that cannot be written is named and the exit code is 1.\n"
      "--bench and --compare ask for the highest priority; when they (or -B) do not\n"
      "get it, one line on standard error says so. To grant it, add\n"
      "\"USER - nice -20\" to /etc/security/limits.conf or run\n"
      "\"sudo setcap cap_sys_nice+ep charpos\".\n"
      "Examples: charpos --candidate ./libmine.so --check 'CharPos_Mine*'\n"
      "          charpos --bench 'CharPos_WQB_SSE2_1_?' --runs 3 --json sse2.json\n"
      "\n"
      "Report files, named after the tool version and the processor's target:\n"
      "  CharPos_<version>_Validation_<target>.txt  one block per Validate All\n"
      "  CharPos_<version>_Benchmark_<target>.txt   one block per Benchmark All\n"
      "  both in the current working directory; every block is two header lines\n"
      "  (date, time, program, version, build settings; system and processor),\n"
      "  the report lines and an empty line.\n"
      "  CharPos_<version>_Results_<target>.txt is the name the save button proposes,\n"
      "  in the program's folder; the program never writes it by itself.\n"
      "\n"
      "Without a display (DISPLAY and WAYLAND_DISPLAY unset, or naming no display\n"
      "that can be opened) -B and -V still run: one progress line per candidate\n"
      "(index, name, result) goes to standard error, a failure is printed there and\n"
      "the exit code is 1 (so it is when an export file cannot be written, and when\n"
      "a row's runner process failed it, with or without a display). Without\n"
      "-B or -V the window cannot open: -C is still carried out and each deleted file\n"
      "named (exit code 0, or 1 when a report file could not be deleted), otherwise\n"
      "the exit code is 2.\n",
      stdout);
}

void ReleaseLongLivedStrings() {
  EndRunners();
  X87ControlWordScope tool(ToolControlWord);
  ReleaseBenchmarkStrings();
  ReleaseZeroLengthTestString();
}

// A file or a link of that name (a dangling link included): what -C deletes.
// A folder or a pipe of that name is kept on purpose and said so.
bool EntryExists(const std::string& name) {
  std::error_code error;
  const auto type = std::filesystem::symlink_status(name, error).type();
  return type == std::filesystem::file_type::regular || type == std::filesystem::file_type::symlink;
}

// Says which report files -C deleted, judged by what is there before and
// after; false when one of them is still there.
bool ReportDeletion(const std::vector<std::string>& names, const std::vector<bool>& existedBefore) {
  bool all = true;
  bool any = false;
  for (size_t i = 0; i < names.size(); ++i) {
    if (!existedBefore[i]) continue;
    any = true;
    if (EntryExists(names[i])) {
      std::fprintf(stderr, "charpos: could not delete %s; it is still there.\n", names[i].c_str());
      all = false;
    } else {
      std::fprintf(stderr, "charpos: deleted %s.\n", names[i].c_str());
    }
  }
  if (!any) {
    std::string list;
    for (size_t i = 0; i < names.size(); ++i) list += (i == 0 ? "" : " nor ") + names[i];
    std::fprintf(stderr, "charpos: no report file to delete: neither %s exists.\n", list.c_str());
  }
  return all;
}

// No display and no run that could go without one: do what -C asks, then say
// why the window does not open.
int RunWithoutWindow(const std::vector<std::string>& arguments, const DisplayAvailability& display) {
  int exitCode = ExitNeedsWindow;
  if (HasCommandLineSwitch(arguments, 'C')) {
    // The report file names are fixed when the window is created.
    X87ControlWordScope tool(ToolControlWord);
    TMainForm form;
    form.CommandLineArguments = arguments;
    form.OnPostMessage = [](unsigned) {};
    try {
      form.FormCreate();
      const std::vector<std::string> names{form.ValidationFileName, form.BenchmarkFileName};
      const std::vector<bool> existed{EntryExists(names[0]), EntryExists(names[1])};
      form.BatchRunMessageHandler();  // with neither -B nor -V it only deletes
      exitCode = ReportDeletion(names, existed) ? 0 : ExitFailure;
      form.FormDestroy();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "charpos: %s\n", e.what());
      exitCode = ExitFailure;
    }
  }
  if (display.Unreachable.empty()) {
    std::fputs("charpos: the window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set.\n", stderr);
  } else {
    std::string which;
    for (size_t i = 0; i < display.Unreachable.size(); ++i)
      which += (i == 0 ? "" : ", nor ") + display.Unreachable[i];
    std::fprintf(stderr, "charpos: the window needs a display, and %s could not be opened.\n", which.c_str());
  }
  std::fputs(
      "To run unattended without one, start with -V (Validate All) or -B (Benchmark All),\n"
      "for example \"charpos -C -V\"; see \"charpos --help\".\n",
      stderr);
  ReleaseLongLivedStrings();
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  // Started again by itself as the runner of a user's candidates: nothing of
  // the tool's start, no window.
  if (IsRunnerStart(argc, argv)) return RunnerMain(argc, argv);
  // The processor is identified before anything else runs, and the tool's own
  // code runs under its control word from here on.
  InitializeVeltrixCPUID();
  SetX87ControlWord(ToolControlWord);

  ParsedArguments parsed;
  try {
    parsed = ParseLongOptions(std::vector<std::string>(argv + 1, argv + argc), CharPosLongOptions());
  } catch (const ELongOptionUsage& e) {
    std::fprintf(stderr, "charpos: %s; see \"charpos --help\".\n", e.what());
    return ExitUsage;
  }
  if (parsed.Has("help")) {
    PrintHelp();
    return 0;
  }
  try {
    CheckLongOptionUse(parsed);
  } catch (const ELongOptionUsage& e) {
    std::fprintf(stderr, "charpos: %s; see \"charpos --help\".\n", e.what());
    return ExitUsage;
  }
  SetRowTimeLimitSeconds(RowTimeLimitOption(parsed, DefaultRowTimeLimitSeconds));
  // The user's files are loaded before any window, so that a file that cannot
  // be taken ends the program with the file named instead of a window
  // without its rows. Each is loaded in a runner process of its own.
  try {
    for (const std::string& note : LoadCandidateFiles(parsed.Values("candidate")))
      std::fprintf(stderr, "charpos: %s\n", note.c_str());
    // For measuring the runner against this process: built-in rows run
    // there as well, as NAME@runner; and a file's rows here as well, as
    // NAME@tool (only when asked for by name: such a file's code then runs
    // in this process, unguarded against what it does to it).
    if (const char* twins = std::getenv("CHARPOS_RUNNER_TWINS"); twins && *twins) AddRunnerTwins(twins);
    if (const char* file = std::getenv("CHARPOS_TOOL_TWINS"); file && *file) {
      std::vector<LoadedCandidate> here = LoadCandidateFile(file);
      for (LoadedCandidate& row : here) row.Name += "@tool";
      AddCandidateRows(here);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "charpos: %s\n", e.what());
    EndRunners();
    return ExitUsage;
  }
  if (HasHeadlessCommand(parsed)) {
    const int exitCode = RunHeadlessCommands(parsed, stdout, stderr);
    ReleaseLongLivedStrings();
    return exitCode;
  }
  // The window and its batch run see the switches and the other arguments
  // only: with nothing but long options it opens as without arguments.
  const std::vector<std::string>& arguments = parsed.Others;

  InstallToolkitMessageFilter();
  const DisplayAvailability availability = CheckDisplay();
  const bool display = availability.Usable;
  const bool unattended = HasCommandLineSwitch(arguments, 'B') || HasCommandLineSwitch(arguments, 'V');
  if (!display && !unattended) return RunWithoutWindow(arguments, availability);
  // Without a display the unattended run draws into memory; a display server
  // named but not reachable would make the toolkit end the process.
  if (!display) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!availability.Platform.empty()) setenv("QT_QPA_PLATFORM", availability.Platform.c_str(), 1);

  // Benchmark All's word on a priority it did not get, and the exports of
  // both runs, ride on the form's hooks.
  BatchRunRecord record(HasCommandLineSwitch(arguments, 'B'), ExportTargetsOf(parsed), stderr);
  // A row whose runner process failed it is a failure of the unattended run:
  // said on standard error with its reason, and the exit code is 1.
  if (unattended)
    SetRunnerFailureNotice([](const std::string& row, const std::string& reason) {
      std::fprintf(stderr, "charpos: %s failed: %s\n", row.c_str(), reason.c_str());
      std::fflush(stderr);
    });
  int exitCode = RunWithWindow(argc, argv, arguments, display, [&record](TMainForm& form) { record.Attach(form); });
  if (unattended && exitCode == 0 && RunnerFailureCount() > 0) exitCode = ExitFailure;
  ReleaseLongLivedStrings();
  return exitCode;
}
