// The window's own handlers: creation and destruction, the two report-pane
// buttons, and the content side of Save and Print.
#include "app/MainForm.h"
#include "benchmark/BenchmarkStrings.h"
#include "candidates/CandidateRegistry.h"
#include "report/ReportOperations.h"
#include "report/ReportRun.h"
#include "sysinfo/SystemDescription.h"
#include "sysinfo/ProcessorIdentification.h"

void TMainForm::FormCreate() {
  ReportRichEdit.Clear();
  ClearEditTexts();
  ReportRichEdit.SetTabStops({110, 160});
  CurrentCandidate = CandidateTable[0].Entry;
  StrEdit.SetText("123456a8123456781234567812345678123");
  CharEdit.SetText("a");
  BuildBenchmarkStrings();
  FunctionSelectRadioGroupClick();
  SetCaption(Caption() + "   (" + CompilerText() + " with " + CompilerSettingsText() + ") (" +
             std::string(TargetNames[CurrentTarget]) + " : " + FeatureText() + ")");
  const ReportFileNames names = ComposeReportFileNames();
  ValidationFileName = names.Validation;
  BenchmarkFileName = names.Benchmark;
  ResultsFileName = names.Results;
  ReportFileLines = std::make_unique<std::vector<std::string>>();
  // Any argument at all asks for the unattended run; it is handled once the
  // message loop runs and the window is shown.
  if (!CommandLineArguments.empty() && OnPostMessage) OnPostMessage(BatchRunMessage);
}

void TMainForm::FormDestroy() { ReportFileLines.reset(); }

void TMainForm::ClearEditTexts() {
  for (TEdit* edit : Edits()) edit->SetText("");
}

void TMainForm::ClearButtonClick() { ReportRichEdit.Clear(); }

void TMainForm::CleanButtonClick() { RemoveRepeatedNames(ReportRichEdit); }

void TMainForm::SaveReportTo(const std::string& fileName) const { SaveReportLines(ReportRichEdit, fileName); }

std::string TMainForm::PrintText() const { return ReportRichEdit.Text(); }
