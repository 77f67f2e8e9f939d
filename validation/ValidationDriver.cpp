#include "validation/ValidationDriver.h"

#include <cstdio>
#include <exception>
#include <string>

#include "candidates/CandidateRegistry.h"
#include "platform/Failure.h"
#include "platform/FaultGuard.h"
#include "platform/FixedTexts.h"
#include "platform/ThreadPriority.h"
#include "report/ReportLine.h"
#include "report/ReportRun.h"
#include "validation/RowValidation.h"

namespace {
const char* ResultWord(bool passed) { return passed ? "Passed" : "Failed"; }
}  // namespace

void ValidateSelectedCandidate(const ValidationControls& controls) {
  controls.ErrorEdit.SetColor(clSkyBlue);
  controls.ErrorEdit.SetText("");
  controls.Repaint();
  // The guard turns a processor fault into an exception; it is not caught
  // here, so the error display shows it and no line is added.
  const bool passed = ValidateSelectedRow(controls.ErrorEdit);
  controls.ReportRichEdit.Add(
      FormatReportLine(VerdictLine(controls.FunctionSelectRadioGroup.SelectedItem(), ResultWord(passed))));
}

void ValidateAllCandidates(const ValidationControls& controls) {
  controls.ValidateAllButton.SetCaption("Running");
  if (!SetCurrentThreadPriority(ThreadPriority::Lowest))
    throw EFailure(PriorityLowestFailedText);
  controls.ReportRichEdit.Clear();
  controls.Label4.SetCaption("Validation");
  controls.Repaint();

  const int count = static_cast<int>(controls.FunctionSelectRadioGroup.Items().size());
  if (controls.OnRunStarted) controls.OnRunStarted(count);
  for (int index = 0; index < count; ++index) {
    controls.FunctionSelectRadioGroup.SetItemIndex(index);
    const std::string address = SelectedAddressText();
    controls.AddressEdit.SetText(address);
    const std::string name = controls.FunctionSelectRadioGroup.SelectedItem();
    std::string result;
    try {
      FaultGuard guard;
      result = ResultWord(ValidateSelectedRow(controls.ErrorEdit));
    } catch (const ERunnerFailure& e) {
      // The row's process ended or was ended: the reason is all there is to
      // show for it.
      result = ResultWord(false);
      controls.ErrorEdit.SetColor(clRed);
      controls.ErrorEdit.SetText(name + ": " + e.what());
    } catch (const std::exception&) {
      // Any failure, a processor fault inside the candidate included, makes
      // this candidate fail and the run goes on.
      result = ResultWord(false);
    }
    controls.ReportRichEdit.Add(FormatReportLine(ResultLine(name, address, result)));
    if (controls.OnCandidateDone) controls.OnCandidateDone(index, name, result);
    controls.Repaint();
  }

  controls.ValidateAllButton.SetCaption("Validate All");
  AppendRunToReportFile(controls.ValidationFileName, "validation", controls.ReportRichEdit, *controls.ReportFileLines);
}
