// Program start and end: identify the processor, load the tool's x87 control
// word, create the main window and run the message loop; at the end release
// the long-lived strings. Without a display that can be opened the program
// still runs the unattended switches, on Qt's offscreen platform, and reports
// on standard error instead of in message boxes.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/BatchRunRecord.h"
#include "app/CharPosOptions.h"
#include "app/CommandLineSwitches.h"
#include "app/HeadlessCommands.h"
#include "platform/LongOptions.h"
#include "app/MainForm.h"
#include "app/OutputFiles.h"
#include "app/qt/Application.h"
#include "app/qt/DisplayCheck.h"
#include "benchmark/BenchmarkStrings.h"
#include "candidates/CandidateLoader.h"
#include "candidates/CandidateRegistry.h"
#include "platform/ExitCodes.h"
#include "platform/Interrupt.h"
#include "platform/X87.h"
#include "report/ReportRun.h"
#include "runner/RunnerMain.h"
#include "runner/RunnerRows.h"
#include "runner/RunnerSandbox.h"
#include "sysinfo/SystemDescription.h"
#include "sysinfo/ProcessorIdentification.h"
#include "validation/ValidationTests.h"

namespace {

void PrintHelp() { std::fputs(CharPosHelpText().c_str(), stdout); }

// Standard output through a stream of our own over descriptor 1 that keeps
// the errno of a failed write: the C library's stream drops a buffer it could
// not write, and with it the reason, before the end of the program can ask.
int standardOutputError = 0;

#ifdef _WIN32
// The Windows C library keeps a failed write's error on the stream itself.
void KeepStandardOutputErrors() {}
#else
ssize_t WriteStandardOutput(void*, const char* data, size_t size) {
  for (;;) {
    const ssize_t put = ::write(STDOUT_FILENO, data, size);
    if (put >= 0) return put;
    if (errno == EINTR) continue;
    standardOutputError = errno;
    return -1;
  }
}

void KeepStandardOutputErrors() {
  cookie_io_functions_t functions{};
  functions.write = WriteStandardOutput;
  std::FILE* stream = fopencookie(nullptr, "w", functions);
  if (!stream) return;
  std::setvbuf(stream, nullptr, ::isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
  stdout = stream;
}
#endif

// What was printed on standard output must have arrived: a full disk behind
// it is a failure, said on standard error, exit code 1.
int FinishStandardOutput(int exitCode) {
  const bool flushed = std::fflush(stdout) == 0;
  if (flushed && !std::ferror(stdout) && standardOutputError == 0) return exitCode;
  std::fprintf(stderr, "charpos: cannot write to standard output: %s\n",
               std::strerror(standardOutputError ? standardOutputError : EIO));
  return std::max(exitCode, ExitFailure);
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
      exitCode = ReportDeletion(names, existed) ? ExitSuccess : ExitFailure;
      form.FormDestroy();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "charpos: %s\n", e.what());
      exitCode = ExitFailure;
    }
  }
  std::fputs(("charpos: " + NoWindowText(display) + "\n").c_str(), stderr);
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
  // No other process of this user -- a runner with a stranger's routine in
  // it above all -- may open this process's memory or trace it.
  CloseToolToOtherProcesses();
  // The processor is identified before anything else runs, and the tool's own
  // code runs under its control word from here on.
  InitializeProcessorIdentification();
  SetX87ControlWord(ToolControlWord);
  KeepStandardOutputErrors();

  ParsedArguments parsed;
  try {
    parsed = ParseLongOptions(std::vector<std::string>(argv + 1, argv + argc), CharPosLongOptions());
  } catch (const ELongOptionUsage& e) {
    std::fprintf(stderr, "charpos: %s; see \"charpos --help\".\n", e.what());
    return ExitUsage;
  }
  if (parsed.Has("help")) {
    PrintHelp();
    return FinishStandardOutput(ExitSuccess);
  }
  if (parsed.Has("version")) {
    std::printf("charpos %s\n", ToolVersionText().c_str());
    return FinishStandardOutput(ExitSuccess);
  }
  try {
    CheckLongOptionUse(parsed);
  } catch (const ELongOptionUsage& e) {
    std::fprintf(stderr, "charpos: %s; see \"charpos --help\".\n", e.what());
    return ExitUsage;
  }
  SetRowTimeLimitSeconds(parsed.Real("row-time-limit"));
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
  } catch (const ECandidateInitialisationFault& e) {
    // Only a file loaded into this process for measuring gets here: the
    // dynamic loader was left in the middle of its load, so end here,
    // without the destructors of the files loaded so far.
    std::fprintf(stderr, "charpos: %s\n", e.what());
    std::fflush(nullptr);
    EndRunners();
    _exit(ExitUsage);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "charpos: %s\n", e.what());
    EndRunners();
    return ExitUsage;
  }
  if (HasHeadlessCommand(parsed)) {
    const int exitCode = RunHeadlessCommands(parsed, stdout, stderr);
    ReleaseLongLivedStrings();
    return FinishStandardOutput(exitCode);
  }
  // The window and its batch run see the switches and the other arguments
  // only: with nothing but long options it opens as without arguments.
  const std::vector<std::string>& arguments = parsed.Others;
  const ExportTargets exports = ExportTargetsOf(parsed);
  const ReportFileNames reportFiles = ComposeReportFileNames();
  try {
    CheckExportsSpareReportFiles(exports, reportFiles);
  } catch (const ELongOptionUsage& e) {
    std::fprintf(stderr, "charpos: %s; see \"charpos --help\".\n", e.what());
    return ExitUsage;
  }

  InstallToolkitMessageFilter();
  const DisplayAvailability availability = CheckDisplay();
  const bool display = availability.Usable;
  const bool unattended = HasCommandLineSwitch(arguments, 'B') || HasCommandLineSwitch(arguments, 'V');
  if (!display && !unattended) return RunWithoutWindow(arguments, availability);
  // Unattended without a display, nobody is there to save the pane: a report
  // file or an export that cannot be written is said before the run, not
  // after it. (With a window the run goes as always: its pane keeps the
  // results, and the user can save them.)
  if (!display) {
    const bool benchmark = HasCommandLineSwitch(arguments, 'B');
    const std::vector<std::string> refusals = OutputFileRefusals(
        exports, benchmark ? reportFiles.Benchmark : reportFiles.Validation, HasCommandLineSwitch(arguments, 'C'));
    if (!refusals.empty()) {
      for (const std::string& refusal : refusals) std::fprintf(stderr, "charpos: %s\n", refusal.c_str());
      std::fputs("charpos: nothing was run.\n", stderr);
      ReleaseLongLivedStrings();
      return ExitFailure;
    }
  }
  // Without a display the unattended run draws into memory; a display server
  // named but not reachable would make the toolkit end the process.
  if (!display) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!availability.Platform.empty()) setenv("QT_QPA_PLATFORM", availability.Platform.c_str(), 1);

  // Benchmark All's word on a priority it did not get, and the exports of
  // both runs, ride on the form's hooks.
  BatchRunRecord record(HasCommandLineSwitch(arguments, 'B'), exports, stderr);
  record.SetWindowShown(display);
  record.CheckBenchmarkResults(!display);
  // A row whose runner process failed it is a failure of the unattended run:
  // said on standard error with its reason, and the exit code is 1.
  if (unattended)
    SetRunnerFailureNotice([](const std::string& row, const std::string& reason) {
      std::fprintf(stderr, "charpos: %s failed: %s\n", row.c_str(), reason.c_str());
      std::fflush(stderr);
    });
  // Without a display nobody can close the window: Ctrl-C and SIGTERM stop
  // the run and keep what it finished.
  std::optional<InterruptScope> interrupts;
  if (!display) interrupts.emplace();
  int exitCode = RunWithWindow(argc, argv, arguments, display, [&record](TMainForm& form) { record.Attach(form); });
  if (unattended && exitCode == 0 && RunnerFailureCount() > 0) exitCode = ExitFailure;
  ReleaseLongLivedStrings();
  return exitCode;
}
