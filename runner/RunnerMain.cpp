#include "runner/RunnerMain.h"

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/ExitCodes.h"
#include "platform/ProcessConfinement.h"
#include "runner/RunnerProtocol.h"
#include "runner/RunnerSandbox.h"
#include "runner/RunnerService.h"
#include "runner/RunnerStart.h"

int RunnerMain(int argc, char** argv) {
  struct stat socket {};
  const bool socketGiven = argc == 4 && fstat(RunnerSocketFd, &socket) == 0 && S_ISSOCK(socket.st_mode);
  if (!RunnerStartAccepted(socketGiven, argv)) return ExitUsage;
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

  StartAsTheTool();
  return ServeRunnerRequests(RunnerSocketFd, withoutNamespace);
}
