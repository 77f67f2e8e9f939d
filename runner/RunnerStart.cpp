/*
 * Recognises the command line that starts a runner, refuses one without its stream or with another
 * protocol version, and sets the processor state that the routines will run under.
 */
#include "runner/RunnerStart.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/X87.h"
#include "runner/RunnerMain.h"
#include "runner/RunnerProtocol.h"
#include "sysinfo/ProcessorIdentification.h"

bool IsRunnerStart(int argc, char** argv) { return argc >= 2 && std::strcmp(argv[1], RunnerStartArgument) == 0; }

bool RunnerStartAccepted(bool streamGiven, char** argv) {
  if (!streamGiven) {
    std::fputs("charpos: --runner-serve is how charpos starts itself to run the candidates of a user's file in a\n"
               "process of their own; it is not meant to be given by hand.\n",
               stderr);
    return false;
  }
  // Text without leading digits reads as 0, so it is refused like any other number that differs
  // from the runner's version.
  if (std::strtoul(argv[2], nullptr, 10) != RunnerProtocolVersion) {
    std::fprintf(stderr, "charpos: the runner was asked for protocol %s, speaks %u\n", argv[2], RunnerProtocolVersion);
    return false;
  }
  return true;
}

void StartAsTheTool() {
  InitializeProcessorIdentification();
  SetX87ControlWord(ToolControlWord);
}
