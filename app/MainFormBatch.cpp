// The unattended run: what the window does with the message it posts itself
// when it was started with arguments. Toolkit-free: everything the run needs
// from the window around it goes through the Shell hooks.
#include <cstdio>

#include "app/CommandLineSwitches.h"
#include "app/MainForm.h"
#include "platform/Interrupt.h"
#include "report/TextFile.h"

namespace {

void Call(const std::function<void()>& hook) {
  if (hook) hook();
}

// A report file that exists but cannot be deleted is left alone on purpose:
// the run goes on and later appends to it. Only files go: a folder (or a
// pipe, a device) that happens to carry the name is none of this program's
// making, and is kept with a word on standard error.
void DeleteIfPresent(const std::string& fileName) {
  if (fileName.empty()) return;
  const std::string kept = DeleteFileOnly(fileName);
  if (!kept.empty())
    std::fprintf(stderr, "charpos: did not delete \"%s\": it is %s, not a file.\n", fileName.c_str(), kept.c_str());
}

// Enables the window again when it leaves scope, so that a failure while
// pending messages are processed cannot leave it disabled for good.
class EnableAgain {
 public:
  explicit EnableAgain(const std::function<void()>& enable) : enable_(enable) {}
  ~EnableAgain() { Call(enable_); }
  EnableAgain(const EnableAgain&) = delete;
  EnableAgain& operator=(const EnableAgain&) = delete;

 private:
  const std::function<void()>& enable_;
};

}  // namespace

void TMainForm::BatchRunMessageHandler() {
  const std::vector<std::string>& arguments = CommandLineArguments;

  // The results file is the user's own saved copy and is never deleted here.
  if (HasCommandLineSwitch(arguments, 'C')) {
    DeleteIfPresent(ValidationFileName);
    DeleteIfPresent(BenchmarkFileName);
  }

  // With both given, the benchmark run wins.
  TButton* run = nullptr;
  if (HasCommandLineSwitch(arguments, 'B'))
    run = &BenchmarkAllButton;
  else if (HasCommandLineSwitch(arguments, 'V'))
    run = &ValidateAllButton;
  if (run == nullptr) return;  // the window stays open for interactive use

  Call(Shell.Show);
  // Painted once, while no button can be pressed.
  Call(Shell.Disable);
  {
    EnableAgain enable(Shell.Enable);
    Call(Shell.ProcessMessages);
  }
  // A failure of the run leaves through here: the program does not end by
  // itself, the caller shows the message and the window stays open. When it
  // was only the report file that could not be written at the end, the run's
  // results still go to what else records them (the exports) first.
  // Ctrl-C (when the run listens for it) ends the run before its report
  // block is appended; what was finished is then said and exported by the
  // OnBatchRunDone hook.
  bool interrupted = false;
  try {
    run->Click();
  } catch (const EInterrupted&) {
    interrupted = true;
  } catch (const EFileError& e) {
    if (OnBatchReportFailed) OnBatchReportFailed(e.what());
    throw;
  }
  int exitCode = OnBatchRunDone ? OnBatchRunDone() : ExitSuccess;
  if (interrupted) exitCode = ExitInterrupted;
  if (Shell.Terminate) Shell.Terminate(exitCode);
}
