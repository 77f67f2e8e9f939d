// No runner processes in the Windows build (RunnerRows.cpp says why): the
// program is never started as one.
#include "runner/RunnerMain.h"

bool IsRunnerStart(int, char**) { return false; }
int RunnerMain(int, char**) { return 2; }
