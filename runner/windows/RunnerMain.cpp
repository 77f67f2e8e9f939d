// The runner's start on Windows: the pipe's client end arrives as an
// inherited handle named on the command line, with the tool's process id.
#include "runner/RunnerMain.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>

#include "platform/ExitCodes.h"
#include "runner/RunnerService.h"
#include "runner/RunnerStart.h"

int RunnerMain(int argc, char** argv) {
  const auto handle = argc == 5 ? reinterpret_cast<HANDLE>(std::strtoul(argv[4], nullptr, 10)) : nullptr;
  if (!RunnerStartAccepted(handle && GetFileType(handle) == FILE_TYPE_PIPE, argv)) return ExitUsage;
  // Not handed on to a process a routine starts: only this process speaks
  // on it. (Within this process every thread can reach it: see
  // docs/loaded-routines.md.)
  SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
  // A routine's crash ends the runner without a dialog box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  StartAsTheTool();
  return ServeRunnerRequests(_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY),
                             "Windows has no user namespaces; the runner is contained by its job object");
}
