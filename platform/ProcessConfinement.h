#pragma once
// Shutting a process in before it runs someone else's code (Linux only): a
// user namespace of its own, and the confinement of a child that is about to
// execve an emulator running a stranger's routine.
#include <linux/filter.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// Puts the calling process in a user namespace of its own, its user and group
// mapped to themselves: it keeps no capability over processes outside it (the
// tool above all). False, with the reason in `why`, when the system refuses.
bool EnterOwnUserNamespace(std::string& why);
// The same without allocating (safe between fork and execve): 0, or errno.
int EnterOwnUserNamespaceQuietly();

// The Landlock interface version this kernel offers; 0 without Landlock.
int LandlockVersion();

// The confinement of an emulator's child process, prepared in the parent
// (which may allocate) and entered in the child between fork and execve
// (which must not):
// - no new privileges, a user namespace of its own where the system allows;
// - Landlock, where the kernel has it: files may be read and run, but nothing
//   is written, created, removed or renamed anywhere, and no signal leaves
//   the confined processes; what the emulation writes goes to descriptors
//   opened before;
// - a system call filter that refuses what reaches other processes (tracing,
//   their memory, signals to any process but the child itself, keys,
//   performance counters, other processes' priorities and limits) and, with
//   or without Landlock, calls that write, create or remove files by name.
// The filter knows nothing of the emulator's own calls: everything it does
// not name is allowed, so that the emulator runs as it would.
class EmulatorConfinement {
 public:
  EmulatorConfinement();
  // In the child. `self` is the child's pid (what it keeps across execve):
  // the one process its signals may go to. 0, or errno of the step the
  // system refused (no new privileges or the filter; a missing namespace or
  // Landlock leaves the rest in place).
  int Enter(pid_t self);
  // Whether Enter applies Landlock (the kernel has it).
  bool HasLandlock() const { return landlock_ > 0; }

 private:
  std::vector<sock_filter> code_;
  std::vector<size_t> pidAt_;  // the instructions that compare with `self`
  int landlock_ = 0;
};
