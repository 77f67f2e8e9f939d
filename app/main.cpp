// Program start and end: identify the processor, load the tool's x87 control
// word, create the main window and run the message loop; at the end release
// the long-lived strings. Without a display the program still runs the
// unattended switches, on Qt's offscreen platform, and reports on standard
// error instead of in message boxes.
#include <QApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/CommandLineSwitches.h"
#include "app/MainForm.h"
#include "app/qt/MainWindow.h"
#include "benchmark/BenchmarkStrings.h"
#include "platform/X87.h"
#include "sysinfo/VeltrixCPUID.h"
#include "validation/ValidationTests.h"

namespace {

// Exit codes beyond the run's own 0.
constexpr int ExitFailure = 1;     // a failure was reported on standard error
constexpr int ExitNeedsWindow = 2;  // nothing to do without a display

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

void PrintHelp() {
  std::fputs(
      "Usage: charpos [switch ...]\n"
      "\n"
      "Validates and benchmarks the eighty CharPos candidates. Without arguments\n"
      "the window opens for interactive use. Any argument makes the window handle\n"
      "the switches below once it is shown; an argument that is no switch is ignored.\n"
      "\n"
      "Switches (a hyphen or a slash, then one letter, in either case: -c, /C, -C):\n"
      "  -C   delete the validation and benchmark report files first\n"
      "       (the results file is never deleted)\n"
      "  -B   run Benchmark All, append to the benchmark report file, then end\n"
      "  -V   run Validate All, append to the validation report file, then end\n"
      "       (with both -B and -V only Benchmark All runs; -CB is no switch)\n"
      "  --help  print this text and end (not a switch of the window)\n"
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
      "Without a display (DISPLAY and WAYLAND_DISPLAY unset) -B and -V still run:\n"
      "one progress line per candidate (index, name, result) goes to standard error,\n"
      "a failure is printed there and the exit code is 1. Without -B or -V the\n"
      "window cannot open: -C is still carried out (exit code 0), otherwise the\n"
      "exit code is 2.\n",
      stdout);
}

void ReleaseLongLivedStrings() {
  X87ControlWordScope tool(ToolControlWord);
  ReleaseBenchmarkStrings();
  ReleaseZeroLengthTestString();
}

// No display and no run that could go without one: do what -C asks, then say
// why the window does not open.
int RunWithoutWindow(const std::vector<std::string>& arguments) {
  int exitCode = ExitNeedsWindow;
  if (HasCommandLineSwitch(arguments, 'C')) {
    // The report file names are fixed when the window is created.
    X87ControlWordScope tool(ToolControlWord);
    TMainForm form;
    form.CommandLineArguments = arguments;
    form.OnPostMessage = [](unsigned) {};
    try {
      form.FormCreate();
      form.BatchRunMessageHandler();  // with neither -B nor -V it only deletes
      std::fprintf(stderr, "charpos: deleted %s and %s where they existed.\n", form.ValidationFileName.c_str(),
                   form.BenchmarkFileName.c_str());
      exitCode = 0;
      form.FormDestroy();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "charpos: %s\n", e.what());
      exitCode = ExitFailure;
    }
  }
  std::fputs(
      "charpos: the window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set.\n"
      "To run unattended without one, start with -V (Validate All) or -B (Benchmark All),\n"
      "for example \"charpos -C -V\"; see \"charpos --help\".\n",
      stderr);
  ReleaseLongLivedStrings();
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  // The processor is identified before anything else runs, and the tool's own
  // code runs under its control word from here on.
  InitializeVeltrixCPUID();
  SetX87ControlWord(ToolControlWord);

  const std::vector<std::string> arguments(argv + 1, argv + argc);
  for (const std::string& a : arguments) {
    if (a == "--help") {
      PrintHelp();
      return 0;
    }
  }

  const bool display = HasDisplay();
  const bool unattended = HasCommandLineSwitch(arguments, 'B') || HasCommandLineSwitch(arguments, 'V');
  if (!display && !unattended) return RunWithoutWindow(arguments);
  if (!display && std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);

  int exitCode = 0;
  {
    // Qt's own code, the message loop included, runs with exceptions masked.
    X87ControlWordScope toolkit(DefaultControlWord);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("CharPos"));

    TMainForm form;
    form.CommandLineArguments = arguments;
    MainWindow window(form);
    bool failed = false;
    if (!display) {
      window.ShowFailure = [&failed](const QString& message) {
        std::fprintf(stderr, "charpos: %s\n", message.toLocal8Bit().constData());
        failed = true;
        QCoreApplication::exit(ExitFailure);
      };
      window.ShowMessage = [](const QString& message) {
        std::fprintf(stderr, "charpos: %s\n", message.toLocal8Bit().constData());
      };
      form.OnCandidateDone = [](int index, const std::string& name, const std::string& result) {
        std::fprintf(stderr, "%2d %s %s\n", index, name.c_str(), result.c_str());
        std::fflush(stderr);
      };
    }

    window.RunHandler([&form] { form.FormCreate(); });
    if (failed) {
      exitCode = ExitFailure;
    } else {
      window.CenterOnDesktop();
      window.show();
      exitCode = QApplication::exec();
      if (failed) exitCode = ExitFailure;
    }
    window.RunHandler([&form] { form.FormDestroy(); });
    if (failed) exitCode = ExitFailure;
  }
  ReleaseLongLivedStrings();
  return exitCode;
}
