// The run of charpos.exe where the Linux build opens its window: there is
// no toolkit for 32-bit Windows, so the form runs alone. FormCreate, the
// posted unattended run (-V, -B, -C) and FormDestroy run in turn, under the
// tool's control word, every failure said on standard error, with one
// progress line per row as without a display on Linux.
#include <cstdio>
#include <deque>
#include <exception>

#include "app/MainForm.h"
#include "app/RunProgress.h"
#include "app/qt/Application.h"
#include "app/qt/DisplayCheck.h"
#include "platform/X87.h"

namespace {

// Runs one of the form's handlers; false, with the failure said, when it
// raised.
bool RunHandler(const std::function<void()>& handler) {
  try {
    X87ControlWordScope tool(ToolControlWord);
    handler();
    return true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "charpos: %s\n", e.what());
  }
  return false;
}

}  // namespace

int RunWithWindow(int&, char**, const std::vector<std::string>& arguments, bool,
                  const std::function<void(TMainForm&)>& prepareForm) {
  TMainForm form;
  form.CommandLineArguments = arguments;
  std::deque<unsigned> posted;
  form.OnPostMessage = [&posted](unsigned message) { posted.push_back(message); };
  bool terminated = false;
  int exitCode = ExitSuccess;
  form.Shell.Terminate = [&](int code) {
    terminated = true;
    exitCode = code;
  };
  RunProgress progress;
  form.OnRunStarted = [&progress](int count) { progress.Start(count, RunProgress::Clock::now()); };
  form.OnCandidateDone = [&progress](int index, const std::string& name, const std::string& result) {
    std::fprintf(stderr, "%s\n", progress.Line(index, name, result, RunProgress::Clock::now()).c_str());
    std::fflush(stderr);
  };
  if (prepareForm) prepareForm(form);

  bool failed = !RunHandler([&form] { form.FormCreate(); });
  while (!failed && !terminated && !posted.empty()) {
    const unsigned message = posted.front();
    posted.pop_front();
    if (message == TMainForm::BatchRunMessage) failed = !RunHandler([&form] { form.BatchRunMessageHandler(); });
  }
  if (!RunHandler([&form] { form.FormDestroy(); })) failed = true;
  return failed ? ExitFailure : exitCode;
}

DisplayAvailability CheckDisplay() { return {}; }

std::string NoWindowText(const DisplayAvailability&) { return "this build for Windows has no window."; }

void InstallToolkitMessageFilter() {}
