// The two validation buttons: the work is in validation/ValidationDriver.
#include "app/MainForm.h"
#include "validation/ValidationDriver.h"

void TMainForm::ValidateButtonClick() { ValidateSelectedCandidate(*this); }
void TMainForm::ValidateAllButtonClick() { ValidateAllCandidates(*this); }
