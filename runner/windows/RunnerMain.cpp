// The runner's start on Windows: the pipe's client end arrives as an
// inherited handle named on the command line, with the tool's process id.
#include "runner/RunnerMain.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ExitCodes.h"
#include "platform/X87.h"
#include "runner/RunnerProtocol.h"
#include "runner/RunnerService.h"
#include "sysinfo/ProcessorIdentification.h"

bool IsRunnerStart(int argc, char** argv) { return argc >= 2 && std::strcmp(argv[1], RunnerStartArgument) == 0; }

int RunnerMain(int argc, char** argv) {
  const auto handle = argc == 5 ? reinterpret_cast<HANDLE>(std::strtoul(argv[4], nullptr, 10)) : nullptr;
  if (!handle || GetFileType(handle) != FILE_TYPE_PIPE) {
    std::fputs("charpos: --runner-serve is how charpos starts itself to run the candidates of a user's file in a\n"
               "process of their own; it is not meant to be given by hand.\n",
               stderr);
    return ExitUsage;
  }
  if (std::strtoul(argv[2], nullptr, 10) != RunnerProtocolVersion) {
    std::fprintf(stderr, "charpos: the runner was asked for protocol %s, speaks %u\n", argv[2], RunnerProtocolVersion);
    return ExitUsage;
  }
  // A routine's crash ends the runner without a dialog box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  InitializeProcessorIdentification();
  SetX87ControlWord(ToolControlWord);
  return ServeRunnerRequests(_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY),
                             "Windows has no user namespaces; the runner is contained by its job object");
}
