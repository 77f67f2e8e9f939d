// The benchmark handlers of the main window; the work is in
// app/BenchmarkCommands, app/SpreadFields and app/MaxSpread, which get the controls they read
// and write, not the whole form.
#include "app/BenchmarkCommands.h"
#include "app/MainForm.h"
#include "app/MaxSpread.h"
#include "app/SpreadFields.h"

namespace {

// The braces fill SpreadControls by position, so the order here must follow its declaration; two
// neighbouring edits swapped would still compile and put one field's text into another.
SpreadControls SpreadControlsOf(TMainForm& form) {
  return {form.ReportRichEdit,
          form.SpreadBench1Edit,
          form.SpreadBench2Edit,
          form.SpreadBenchPercentageEdit,
          form.FunctionNameEdit,
          form.MaxSpreadBenchPercentageEdit,
          form.AlignSpreadBench1Edit,
          form.AlignSpreadBench2Edit,
          form.AlignMaxSpreadBenchPercentageEdit,
          form.AlignFunctionName1Edit,
          form.AlignFunctionName2Edit,
          TRepaint(form.OnRepaint)};
}

// Built anew for each click or call, so a hook or file name assigned after the form was
// constructed is picked up at the next one. The spread controls travel inside, which lets a
// benchmark command reach the spread fields without knowing the form.
BenchmarkControls BenchmarkControlsOf(TMainForm& form) {
  return {form.FunctionSelectRadioGroup,
          form.AddressEdit,
          form.CharPosEdit,
          form.Series1,
          form.ReportRichEdit,
          form.BenchmarkAllButton,
          form.Label4,
          SpreadControlsOf(form),
          TRepaint(form.OnRepaint),
          form.OnRunStarted,
          form.OnCandidateDone,
          form.OnRowTimed,
          form.BenchmarkFileName,
          form.ReportFileLines};
}

}  // namespace

// The leading :: is needed: inside the member the plain name finds TMainForm::RunBenchmark, which
// takes no arguments and hides the free function.
TimedRow TMainForm::RunBenchmark() { return ::RunBenchmark(BenchmarkControlsOf(*this)); }
void TMainForm::BenchmarkButtonClick() { BenchmarkSelectedCandidate(BenchmarkControlsOf(*this)); }
void TMainForm::BenchmarkAllButtonClick() { BenchmarkAllCandidates(BenchmarkControlsOf(*this)); }
void TMainForm::RepeatBenchButtonClick() { RepeatBenchmark(BenchmarkControlsOf(*this)); }
void TMainForm::MaxSpreadButtonClick() { MaxSpreadOverCandidates(BenchmarkControlsOf(*this)); }
void TMainForm::UpdateRunSpread() { ::UpdateRunSpread(SpreadControlsOf(*this)); }
void TMainForm::UpdateAlignmentSpread() { ::UpdateAlignmentSpread(SpreadControlsOf(*this)); }
