#include "validation/ValidationDriver.h"

#include <cstdio>
#include <exception>
#include <string>

#include "app/CandidateRegistry.h"
#include "app/MainForm.h"
#include "platform/Failure.h"
#include "platform/FaultGuard.h"
#include "platform/ThreadPriority.h"
#include "report/ReportFiles.h"
#include "validation/ValidationSuite.h"

namespace {
const char* ResultWord(bool passed) { return passed ? "Passed" : "Failed"; }
}  // namespace

void ValidateSelectedCandidate(TMainForm& form) {
  form.ErrorEdit.SetColor(clSkyBlue);
  form.ErrorEdit.SetText("");
  form.Repaint();
  // The guard turns a processor fault into an exception; it is not caught
  // here, so the error display shows it and no line is added.
  const bool passed = RunGuarded([&] { return RunValidationSuite(form.ErrorEdit); });
  form.ReportRichEdit.Add(form.FunctionSelectRadioGroup.SelectedItem() + "\t" + ResultWord(passed));
}

void ValidateAllCandidates(TMainForm& form) {
  form.ValidateAllButton.SetCaption("Running");
  if (!SetCurrentThreadPriority(ThreadPriority::Lowest))
    throw EFailure("SetThreadPriority to THREAD_PRIORITY_LOWEST failed");
  form.ReportRichEdit.Clear();
  form.Label4.SetCaption("Validation");
  form.Repaint();

  const int count = static_cast<int>(form.FunctionSelectRadioGroup.Items().size());
  if (form.OnRunStarted) form.OnRunStarted(count);
  for (int index = 0; index < count; ++index) {
    form.FunctionSelectRadioGroup.SetItemIndex(index);
    form.AddressEdit.SetText(AddressText(CurrentCandidate));
    const std::string name = form.FunctionSelectRadioGroup.SelectedItem();
    std::string result;
    try {
      FaultGuard guard;
      result = ResultWord(RunValidationSuite(form.ErrorEdit));
    } catch (const std::exception&) {
      // Any failure, a processor fault inside the candidate included, makes
      // this candidate fail and the run goes on.
      result = ResultWord(false);
    }
    const std::string address = AddressText(CurrentCandidate);
    form.ReportRichEdit.Add(name + "\t" + address.back() + "\t" + result);
    if (form.OnCandidateDone) form.OnCandidateDone(index, name, result);
    form.Repaint();
  }

  form.ValidateAllButton.SetCaption("Validate All");
  AppendRunToReportFile(form.ValidationFileName, "validation", form.ReportRichEdit, *form.ReportFileLines);
}
