// The benchmark handlers of the main window; the work is in benchmark/.
#include "app/MainForm.h"
#include "benchmark/BenchmarkDrivers.h"
#include "benchmark/Spread.h"

void TMainForm::RunBenchmark() { ::RunBenchmark(*this); }
void TMainForm::BenchmarkButtonClick() { BenchmarkSelectedCandidate(*this); }
void TMainForm::BenchmarkAllButtonClick() { BenchmarkAllCandidates(*this); }
void TMainForm::RepeatBenchButtonClick() { RepeatBenchmark(*this); }
void TMainForm::MaxSpreadButtonClick() { MaxSpreadOverCandidates(*this); }
void TMainForm::UpdateRunSpread() { ::UpdateRunSpread(*this); }
void TMainForm::UpdateAlignmentSpread() { ::UpdateAlignmentSpread(*this); }
