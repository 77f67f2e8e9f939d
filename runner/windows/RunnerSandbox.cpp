// The sandbox of the Linux runner (seccomp, a user namespace, frozen data)
// has no counterpart in the Windows build: its runner is contained by its
// job object alone (runner/windows/RunnerProcess.cpp). Only the tool's side
// is called there.
#include "runner/RunnerSandbox.h"

// Other processes of the same user can open the tool on Windows as the
// system's rules let them; the tool does not narrow its process's access
// list.
void CloseToolToOtherProcesses() {}
