// Placeholder definitions until this part of the window is built; replaced
// by the real handlers (each raises so that nothing passes for done).
#include "app/MainForm.h"
#include "platform/Failure.h"

void TMainForm::RunBenchmark() { throw EFailure("not built yet"); }
void TMainForm::BenchmarkButtonClick() { throw EFailure("not built yet"); }
void TMainForm::BenchmarkAllButtonClick() { throw EFailure("not built yet"); }
void TMainForm::RepeatBenchButtonClick() { throw EFailure("not built yet"); }
void TMainForm::MaxSpreadButtonClick() { throw EFailure("not built yet"); }
