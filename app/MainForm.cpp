/*
 * Fills the form's function list from the candidate table and connects button clicks to their
 * handlers. List entries follow table order, so a selected index is also the row number that
 * SelectCandidate gets. The names are copied once, at construction, so candidates must be loaded
 * before the form is made.
 */
#include "app/MainForm.h"

#include "candidates/CandidateRegistry.h"

TMainForm::TMainForm() {
  std::vector<std::string> names;
  for (int row = 0; row < CandidateRowCount(); ++row) names.push_back(CandidateRowAt(row).Name);
  FunctionSelectRadioGroup.SetItems(std::move(names));
  // Set before OnClick is assigned, so choosing the first row cannot run the click handler during
  // construction.
  FunctionSelectRadioGroup.SetItemIndex(0);
  FunctionSelectRadioGroup.OnClick = [this] { FunctionSelectRadioGroupClick(); };

  // The handlers capture `this`, which stays valid because the form cannot be copied and owns the
  // buttons.
  ClearButton.OnClick = [this] { ClearButtonClick(); };
  CleanButton.OnClick = [this] { CleanButtonClick(); };
  ValidateButton.OnClick = [this] { ValidateButtonClick(); };
  ValidateAllButton.OnClick = [this] { ValidateAllButtonClick(); };
  BenchmarkButton.OnClick = [this] { BenchmarkButtonClick(); };
  BenchmarkAllButton.OnClick = [this] { BenchmarkAllButtonClick(); };
  RepeatBenchButton.OnClick = [this] { RepeatBenchButtonClick(); };
  MaxSpreadButton.OnClick = [this] { MaxSpreadButtonClick(); };
}

TMainForm::~TMainForm() = default;

void TMainForm::SetCaption(std::string caption) {
  // Stored before the hook runs, so the hook can read the new text through Caption().
  caption_ = std::move(caption);
  if (OnCaptionChange) OnCaptionChange();
}

void TMainForm::Repaint() const {
  // Without a view no hook is set and nothing happens.
  if (OnRepaint) OnRepaint();
}

std::vector<TEdit*> TMainForm::Edits() {
  // The pointers lead to members, so they must not outlive the form.
  return {&AddressEdit,
          &CharEdit,
          &StrEdit,
          &CharPosEdit,
          &ErrorEdit,
          &SpreadBench1Edit,
          &SpreadBench2Edit,
          &SpreadBenchPercentageEdit,
          &FunctionNameEdit,
          &MaxSpreadBenchPercentageEdit,
          &AlignSpreadBench1Edit,
          &AlignSpreadBench2Edit,
          &AlignMaxSpreadBenchPercentageEdit,
          &AlignFunctionName1Edit,
          &AlignFunctionName2Edit};
}

std::vector<TLabel*> TMainForm::Labels() {
  return {&Label1,  &Label2,  &Label3,  &Label4,  &Label5,  &Label6,  &Label7,  &Label8, &Label9,
          &Label10, &Label11, &Label12, &Label13, &Label14, &Label15, &Label16, &Label17};
}

std::vector<TButton*> TMainForm::Buttons() {
  return {&SaveReportSpeedButton, &PrintSpeedButton, &ClearButton,       &CleanButton,
          &ValidateAllButton,     &BenchmarkAllButton, &ValidateButton,  &BenchmarkButton,
          &RepeatBenchButton,     &MaxSpreadButton,    &CloseBitBtn};
}

// Selection: the list's index picks the row; anything outside the table is
// refused and the current candidate stays.
void TMainForm::FunctionSelectRadioGroupClick() { SelectCandidate(FunctionSelectRadioGroup.ItemIndex()); }
