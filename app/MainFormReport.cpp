// Placeholder definitions until this part of the window is built; replaced
// by the real handlers (each raises so that nothing passes for done).
#include "app/MainForm.h"
#include "platform/Failure.h"

void TMainForm::FormCreate() { throw EFailure("not built yet"); }
void TMainForm::FormDestroy() { throw EFailure("not built yet"); }
void TMainForm::ClearEditTexts() { throw EFailure("not built yet"); }
void TMainForm::ClearButtonClick() { throw EFailure("not built yet"); }
void TMainForm::CleanButtonClick() { throw EFailure("not built yet"); }
void TMainForm::SaveReportTo(const std::string&) const { throw EFailure("not built yet"); }
std::string TMainForm::PrintText() const { throw EFailure("not built yet"); }
