// The two validation buttons: the work is in app/ValidationCommands,
// which gets the controls it reads and writes, not the whole form.
#include "app/MainForm.h"
#include "app/ValidationCommands.h"

namespace {

ValidationControls ValidationControlsOf(TMainForm& form) {
  return {form.FunctionSelectRadioGroup, form.AddressEdit,       form.ErrorEdit,          form.ReportRichEdit,
          form.ValidateAllButton,        form.Label4,            TRepaint(form.OnRepaint), form.OnRunStarted,
          form.OnCandidateDone,          form.OnRowValidated,    form.ValidationFileName, form.ReportFileLines};
}

}  // namespace

void TMainForm::ValidateButtonClick() { ValidateSelectedCandidate(ValidationControlsOf(*this)); }
void TMainForm::ValidateAllButtonClick() { ValidateAllCandidates(ValidationControlsOf(*this)); }
