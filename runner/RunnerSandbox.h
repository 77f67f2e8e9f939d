#pragma once
// Linux only: what keeps a routine in a runner process away from the tool.
//
// The runner's threads live under system-call filters that allow a short
// list of calls and refuse every other (an allow-list: a call nobody thought
// of is refused too). What the lists leave out on purpose: any way to reach
// another process (ptrace, process_vm_*, pidfd_*, signals to anything but
// the runner itself, opening /proc/<pid>/mem: no open at all once serving),
// new processes (fork kills the runner), new sockets, and any change to
// memory that was not writable when the filter went in (code made writable,
// the frozen data, the benchmark strings) or that makes data executable.
//
// Two kinds of thread: the runner's reporter, the only one that may use the
// tool's socket, and every other thread -- the one that calls the routines
// and whatever threads a routine starts, which inherit its filter. So no
// routine can write a record to the tool: every record comes from the
// reporter's code.
#include <string>

// The tool's side: no process of the same user (a runner among them) may
// open the tool's memory or trace it.
void CloseToolToOtherProcesses();


enum class SandboxStage {
  // While the user's file loads: files may be opened for reading and code
  // mapped, nothing written to a file, no other process reached.
  Loading,
  // From the first request that runs a routine on: no file opened, no code
  // mapped, no program page or frozen page changed.
  Serving,
};

// Puts the stage's filter on the calling thread (and the threads it starts
// from now on); `socketFd` is the tool's socket, which only a reporter may
// use. Filters add up: a thread keeps the stricter of what it had. False,
// with the reason in `why`, when the system refuses it.
bool EnterSandbox(SandboxStage stage, bool reporter, int socketFd, int runnerPid, std::string& why);

// Makes the CHARPOS_FROZEN pages read-only (platform/FrozenData.h). False
// when this program has no such pages of their own (a program linked
// without runner/FrozenPages.ld) or the system refuses.
bool FreezeRunnerData();
