// The window's own handlers: creation and destruction, the two report-pane
// buttons, and the content side of Save and Print.
#include "app/MainForm.h"
#include "platform/Failure.h"
#include "report/ReportFiles.h"
#include "report/ReportOperations.h"

// Placeholder until the system description texts it needs are in.
void TMainForm::FormCreate() { throw EFailure("not built yet"); }

void TMainForm::FormDestroy() { ReportFileLines.reset(); }

void TMainForm::ClearEditTexts() {
  for (TEdit* edit : Edits()) edit->SetText("");
}

void TMainForm::ClearButtonClick() { ReportRichEdit.Clear(); }

void TMainForm::CleanButtonClick() { RemoveRepeatedNames(ReportRichEdit); }

void TMainForm::SaveReportTo(const std::string& fileName) const { SaveReportLines(ReportRichEdit, fileName); }

std::string TMainForm::PrintText() const { return ReportRichEdit.Text(); }
