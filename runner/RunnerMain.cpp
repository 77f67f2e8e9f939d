#include "runner/RunnerMain.h"

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ExitCodes.h"
#include "platform/ProcessConfinement.h"
#include "platform/X87.h"
#include "runner/RunnerProtocol.h"
#include "runner/RunnerSandbox.h"
#include "runner/RunnerService.h"
#include "sysinfo/ProcessorIdentification.h"

bool IsRunnerStart(int argc, char** argv) { return argc >= 2 && std::strcmp(argv[1], RunnerStartArgument) == 0; }

int RunnerMain(int argc, char** argv) {
  struct stat socket {};
  if (argc != 4 || fstat(RunnerSocketFd, &socket) != 0 || !S_ISSOCK(socket.st_mode)) {
    std::fputs("charpos: --runner-serve is how charpos starts itself to run the candidates of a user's file in a\n"
               "process of their own; it is not meant to be given by hand.\n",
               stderr);
    return ExitUsage;
  }
  if (std::strtoul(argv[2], nullptr, 10) != RunnerProtocolVersion) {
    std::fprintf(stderr, "charpos: the runner was asked for protocol %s, speaks %u\n", argv[2], RunnerProtocolVersion);
    return ExitUsage;
  }
  // Ends with the tool however the tool ends; and when the tool is already
  // gone, there is nobody to serve.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != static_cast<pid_t>(std::strtol(argv[3], nullptr, 10))) return ExitSuccess;
  // Processes a routine starts, and the ones they start, stay children of
  // this one, so that it sees them.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  // Nothing of the tool's but the socket: no file a routine could write to.
  syscall(SYS_close_range, RunnerSocketFd + 1, ~0U, 0);
  // Before anything of the user's is loaded: no capability over the tool,
  // where the system allows a namespace; the tool says when it does not.
  std::string withoutNamespace;
  if (EnterOwnUserNamespace(withoutNamespace)) withoutNamespace.clear();
  else if (withoutNamespace.empty()) withoutNamespace = "no reason given";

  // The same start as the tool's: the processor identified, the tool's
  // control word loaded.
  InitializeProcessorIdentification();
  SetX87ControlWord(ToolControlWord);
  return ServeRunnerRequests(RunnerSocketFd, withoutNamespace);
}
