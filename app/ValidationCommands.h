#pragma once
// The two validation commands on the main window: Validate (the selected
// candidate) and Validate All (all eighty, with the report file). The suite
// gives records (validation/ValidationOutcome.h, RowValidation.h); this is
// where they become the error field's text and colour and the pane's lines.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/FormControls.h"
#include "validation/RowValidation.h"
#include "validation/ValidationOutcome.h"

// Called after each row of Validate All with its index, its name and its
// record (the exports of -V are made from these).
using RowValidatedHook = std::function<void(int index, const std::string& name, const ValidatedRow& row)>;

// The controls and the window state the validation commands read and write;
// the form hands them in.
struct ValidationControls {
  TRadioGroup& FunctionSelectRadioGroup;
  TEdit& AddressEdit;
  TEdit& ErrorEdit;
  TReportPane& ReportRichEdit;
  TButton& ValidateAllButton;
  TLabel& Label4;
  TRepaint Repaint;
  const RunStartedHook& OnRunStarted;
  const CandidateDoneHook& OnCandidateDone;
  const RowValidatedHook& OnRowValidated;
  const std::string& ValidationFileName;
  // Made when the window is created; only Validate All uses it.
  const std::unique_ptr<std::vector<std::string>>& ReportFileLines;
};

// The error field's colour for what a validation's mark says; Unchanged has
// none (the field keeps its colour).
TColor FieldMarkColor(FieldMark mark);

// Puts what the validation set into the error field: its colour, then its
// text; what it did not set stays as it was.
void ShowValidationField(TEdit& errorField, const ValidationField& field);

// Resets the error field to sky blue, runs the suite on the selected row and
// adds name TAB Passed/Failed. A fault inside the candidate is turned into an
// exception and not caught: it reaches the caller's error display and no line
// is added (the field shows what the tests before the fault left).
void ValidateSelectedCandidate(const ValidationControls& controls);

// Runs the suite on every row in list order, one line per candidate (name TAB
// alignment digit TAB Passed/Failed, "Failed" also for a fault), then appends
// the run to the validation report file. Lowers the thread priority first and
// does not restore it.
void ValidateAllCandidates(const ValidationControls& controls);
