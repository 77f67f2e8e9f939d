// Placeholder definitions until this part of the window is built; replaced
// by the real handlers (each raises so that nothing passes for done).
#include "app/MainForm.h"
#include "platform/Failure.h"

void TMainForm::BatchRunMessageHandler() { throw EFailure("not built yet"); }
