#include "app/ValidationCommands.h"

#include <cstdio>
#include <exception>
#include <string>

#include "app/RowLoop.h"
#include "app/RowPlace.h"
#include "candidates/CandidateRegistry.h"
#include "platform/Failure.h"
#include "platform/FaultGuard.h"
#include "platform/FixedTexts.h"
#include "platform/ThreadPriority.h"
#include "report/ReportLine.h"
#include "report/ReportRun.h"
#include "validation/RowValidation.h"
#include "validation/ValidationSuite.h"

namespace {
const char* ResultWord(bool passed) { return passed ? "Passed" : "Failed"; }
}  // namespace

TColor FieldMarkColor(FieldMark mark) {
  switch (mark) {
    case FieldMark::Cleared: return clSkyBlue;
    case FieldMark::Checked: return clGreen;
    case FieldMark::Wrong: return clRed;
    case FieldMark::Unchanged: break;
  }
  return clInfoBk;
}

void ShowValidationField(TEdit& errorField, const ValidationField& field) {
  if (field.Mark() != FieldMark::Unchanged) errorField.SetColor(FieldMarkColor(field.Mark()));
  if (field.HasText()) errorField.SetText(field.Text());
}

void ValidateSelectedCandidate(const ValidationControls& controls) {
  controls.ErrorEdit.SetColor(FieldMarkColor(FieldMark::Cleared));
  controls.ErrorEdit.SetText("");
  controls.Repaint();
  // The guard turns a processor fault into an exception; it is not caught
  // here, so the error display shows it and no line is added. The field
  // shows what the tests before it found.
  const RowUnderTest selected = SelectedRow();
  ValidationOutcome outcome;
  try {
    outcome = ValidateRow(PlaceOf(selected).Validation, selected);
  } catch (...) {
    ShowValidationField(controls.ErrorEdit, LastValidationOutcome().Field);
    throw;
  }
  ShowValidationField(controls.ErrorEdit, outcome.Field);
  controls.ReportRichEdit.Add(
      FormatReportLine(VerdictLine(controls.FunctionSelectRadioGroup.SelectedItem(), ResultWord(outcome.Passed()))));
}

void ValidateAllCandidates(const ValidationControls& controls) {
  controls.ValidateAllButton.SetCaption("Running");
  if (!SetCurrentThreadPriority(ThreadPriority::Lowest))
    throw EFailure(PriorityLowestFailedText);
  controls.ReportRichEdit.Clear();
  controls.Label4.SetCaption("Validation");
  controls.Repaint();

  TRadioGroup& list = controls.FunctionSelectRadioGroup;
  const int count = static_cast<int>(list.Items().size());
  if (controls.OnRunStarted) controls.OnRunStarted(count);
  ForEachRow(
      FirstRows(count),
      [&](int index, int) {
        // The window shows the row under way as selected, and its address.
        list.SetItemIndex(index);
        controls.AddressEdit.SetText(RowAddressText(SelectedRow()));
      },
      [](int) {
        // Any failure, a processor fault inside the candidate included, makes
        // this candidate fail and the run goes on.
        FaultGuard guard;
        const RowUnderTest selected = SelectedRow();
        return ValidateRowRecord(PlaceOf(selected).Validation, selected);
      },
      [&](int index, int, const ValidatedRow& row) {
        const std::string name = list.SelectedItem();
        ShowValidationField(controls.ErrorEdit, row.Outcome.Field);
        if (!row.RunnerFailure.empty()) {
          // The row's process ended or was ended: the reason is all there is
          // to show for it.
          controls.ErrorEdit.SetColor(FieldMarkColor(FieldMark::Wrong));
          controls.ErrorEdit.SetText(name + ": " + row.RunnerFailure);
        }
        const std::string result = ResultWord(row.Passed);
        controls.ReportRichEdit.Add(FormatReportLine(ResultLine(name, row.Address, result)));
        if (controls.OnCandidateDone) controls.OnCandidateDone(index, name, result);
        if (controls.OnRowValidated) controls.OnRowValidated(index, name, row);
        controls.Repaint();
      });

  controls.ValidateAllButton.SetCaption("Validate All");
  AppendRunToReportFile(controls.ValidationFileName, "validation", controls.ReportRichEdit, *controls.ReportFileLines);
}
