#include "runner/RunnerSandbox.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/net.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <initializer_list>
#include <utility>
#include <vector>

// The section's bounds, from the linker; absent (null) where nothing is in it.
extern "C" char __start_charpos_frozen[] __attribute__((weak));
extern "C" char __stop_charpos_frozen[] __attribute__((weak));

void CloseToolToOtherProcesses() { prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

namespace {

constexpr uint32_t PageSize = 4096;

// [Start, End) of memory no filtered thread may unmap, remap, re-protect or
// advise: what was not writable when the filter went in.
using Range = std::pair<uint32_t, uint32_t>;

std::vector<Range> UnwritableMappings() {
  std::vector<Range> ranges;
  FILE* maps = std::fopen("/proc/self/maps", "re");
  if (!maps) return ranges;
  char line[512];
  while (std::fgets(line, sizeof line, maps)) {
    unsigned long start = 0, end = 0;
    char permissions[8] = {};
    if (std::sscanf(line, "%lx-%lx %7s", &start, &end, permissions) != 3) continue;
    // Writable data is the process's to change; so are reserved pages with
    // no access at all (a thread's heap grows into them), which hold nothing.
    if (permissions[1] == 'w' || (permissions[0] == '-' && permissions[2] == '-')) continue;
    if (!ranges.empty() && ranges.back().second == start)
      ranges.back().second = static_cast<uint32_t>(end);
    else
      ranges.emplace_back(static_cast<uint32_t>(start), static_cast<uint32_t>(end));
  }
  std::fclose(maps);
  return ranges;
}

// A classic BPF program built rule by rule. Each rule looks at the system
// call number (in the accumulator whenever a rule starts), and its body ends
// in a return or a jump to the shared memory check, so that a rule that does
// not match falls through to the next one.
class FilterProgram {
 public:
  static constexpr uint32_t Allow = SECCOMP_RET_ALLOW;
  static constexpr uint32_t Refuse = SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA);
  static constexpr uint32_t Missing = SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA);
  static constexpr uint32_t Kill = SECCOMP_RET_KILL_PROCESS;

  FilterProgram() {
    // Only the 32-bit system call entry: a far jump into 64-bit code would
    // otherwise reach calls by numbers this filter does not know.
    Add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
    Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_I386, 1, 0));
    Add(BPF_STMT(BPF_RET | BPF_K, Kill));
    LoadNumber();
  }

  // The call `nr`, answered with `action` whatever its arguments.
  void Always(int nr, uint32_t action) {
    Begin(nr);
    Return(action);
    End();
  }
  // Allowed when argument `arg` is `value` (`equal`) or is not.
  void WhenArgument(int nr, int arg, uint32_t value, bool equal) {
    Begin(nr);
    LoadArgument(arg);
    Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 0, 1));
    Return(equal ? Allow : Refuse);
    Return(equal ? Refuse : Allow);
    End();
  }
  // Allowed when none of `mask`'s bits is set in argument `arg`.
  void WhenClear(int nr, int arg, uint32_t mask) {
    Begin(nr);
    LoadArgument(arg);
    Add(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, mask, 1, 0));
    Return(Allow);
    Return(Refuse);
    End();
  }
  // Allowed when argument `arg` is not `fd` (the tool's socket) and, when
  // `clear` is given, none of its bits is set in argument `clearArg`.
  void NotOnFd(int nr, int fd, int clearArg = -1, uint32_t clear = 0) {
    Begin(nr);
    LoadArgument(0);
    Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(fd), 0, 1));
    Return(Refuse);
    if (clearArg >= 0) {
      LoadArgument(clearArg);
      Add(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, clear, 0, 1));
      Return(Refuse);
    }
    Return(Allow);
    End();
  }
  // clone: a thread (CLONE_THREAD) only; anything else kills the process.
  void ThreadsOnly(int nr) {
    Begin(nr);
    LoadArgument(0);
    Add(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1));
    Return(Allow);
    Return(Kill);
    End();
  }
  // A signal call whose first argument is the process it goes to (kill,
  // tgkill): allowed to `pid` alone, and no signal that stops a process.
  void Signal(int nr, int signalArg, int pid) {
    Begin(nr);
    LoadArgument(0);
    Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(pid), 1, 0));
    Return(Refuse);
    LoadArgument(signalArg);
    for (int stop : {SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU}) {
      Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(stop), 0, 1));
      Return(Refuse);
    }
    Return(Allow);
    End();
  }
  // Allowed when every argument named is its value.
  void WhenAll(int nr, std::initializer_list<std::pair<int, uint32_t>> arguments) {
    Begin(nr);
    for (const auto& [arg, value] : arguments) {
      LoadArgument(arg);
      Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 1, 0));
      Return(Refuse);
    }
    Return(Allow);
    End();
  }
  // Allowed when argument `arg` is one of `values`.
  void WhenOneOf(int nr, int arg, std::initializer_list<uint32_t> values) {
    Begin(nr);
    LoadArgument(arg);
    for (uint32_t value : values) {
      Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 0, 1));
      Return(Allow);
    }
    Return(Refuse);
    End();
  }
  // The memory calls: refused when argument `protArg` holds one of `prot`'s
  // bits (PROT_EXEC); mmap2 without MAP_FIXED is then allowed (the system
  // picks free addresses); otherwise the range [arg0, arg0 + arg1) must miss
  // every protected range.
  void Memory(int nr, int protArg, uint32_t prot, int flagsArg, uint32_t fixedFlags, bool fixedOnly) {
    Begin(nr);
    if (protArg >= 0 && prot) {
      LoadArgument(protArg);
      Add(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, prot, 0, 1));
      Return(Refuse);
    }
    if (flagsArg >= 0) {
      LoadArgument(flagsArg);
      if (fixedOnly) {
        Add(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, fixedFlags, 1, 0));
        Return(Allow);
      } else {
        Add(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, fixedFlags, 0, 1));
        Return(Refuse);
      }
    }
    rangeJumps_.push_back(code_.size());
    Add(BPF_STMT(BPF_JMP | BPF_JA, 0));
    End();
  }

  // The default and the shared range check; the whole program.
  std::vector<sock_filter> Finish(uint32_t otherwise, const std::vector<Range>& ranges) {
    Return(otherwise);
    const size_t check = code_.size();
    for (size_t jump : rangeJumps_) code_[jump].k = static_cast<uint32_t>(check - jump - 1);
    // M[0] = address, M[1] = address + length.
    LoadArgument(1);
    Add(BPF_STMT(BPF_MISC | BPF_TAX, 0));
    LoadArgument(0);
    Add(BPF_STMT(BPF_ST, 0));
    Add(BPF_STMT(BPF_ALU | BPF_ADD | BPF_X, 0));
    Add(BPF_STMT(BPF_ST, 1));
    for (const auto& [start, end] : ranges) {
      Add(BPF_STMT(BPF_LD | BPF_MEM, 0));
      Add(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, end, 3, 0));
      Add(BPF_STMT(BPF_LD | BPF_MEM, 1));
      Add(BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, start, 0, 1));
      Return(Refuse);
    }
    Return(Allow);
    return code_;
  }

 private:
  void Add(sock_filter instruction) { code_.push_back(instruction); }
  void Return(uint32_t action) { Add(BPF_STMT(BPF_RET | BPF_K, action)); }
  void LoadNumber() { Add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))); }
  void LoadArgument(int arg) {
    // The low half: a 32-bit process has nothing in the high one.
    Add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(offsetof(seccomp_data, args) + 8 * arg)));
  }
  void Begin(int nr) {
    rule_ = code_.size();
    Add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(nr), 0, 0));
  }
  // The rule's bodies are short: the skip fits a jump's eight bits.
  void End() {
    code_[rule_].jf = static_cast<uint8_t>(code_.size() - rule_ - 1);
    // Every body ends in a return or a jump; the next rule needs the number.
    LoadNumber();
  }

  std::vector<sock_filter> code_;
  std::vector<size_t> rangeJumps_;
  size_t rule_ = 0;
};

std::vector<sock_filter> BuildFilter(SandboxStage stage, bool reporter, int socketFd, int runnerPid) {
  using F = FilterProgram;
  F p;
  const bool loading = stage == SandboxStage::Loading;
  // Processes: a thread of this process is all that may be started. fork
  // ends the runner at once (the tool names it); clone3 says it does not
  // exist, so that the C library falls back on clone, whose flags a filter
  // can read.
  p.Always(__NR_fork, F::Kill);
  p.Always(__NR_vfork, F::Kill);
  p.Always(__NR_clone3, F::Missing);
  p.ThreadsOnly(__NR_clone);
  for (int nr : {__NR_exit, __NR_exit_group, __NR_restart_syscall, __NR_rt_sigreturn, __NR_sigreturn, __NR_brk,
                 __NR_futex, __NR_futex_time64, __NR_set_robust_list, __NR_rseq, __NR_set_tid_address,
                 __NR_set_thread_area, __NR_rt_sigaction, __NR_rt_sigprocmask, __NR_sigaltstack,
                 __NR_getpid, __NR_gettid, __NR_getppid, __NR_getuid32, __NR_geteuid32, __NR_getgid32,
                 __NR_getegid32, __NR_getpriority, __NR_sched_getaffinity, __NR_sched_yield, __NR_getcpu, __NR_clock_gettime, __NR_clock_gettime64,
                 __NR_clock_getres, __NR_clock_getres_time64, __NR_gettimeofday, __NR_time, __NR_nanosleep,
                 __NR_clock_nanosleep, __NR_clock_nanosleep_time64, __NR_getrandom, __NR_uname, __NR_ugetrlimit,
                 __NR_waitpid, __NR_wait4})
    p.Always(nr, F::Allow);
  // Signals to this process only, and none that would stop it: a stopped
  // runner is not the routine's to bring about.
  p.Signal(__NR_kill, 1, runnerPid);
  p.Signal(__NR_tgkill, 2, runnerPid);
  // Priority, processors and limits of the calling thread only (0), never
  // of another process: the tool's threads stay as the tool set them.
  p.WhenAll(__NR_setpriority, {{0, PRIO_PROCESS}, {1, 0}});
  p.WhenArgument(__NR_sched_setaffinity, 0, 0, true);
  p.WhenArgument(__NR_prlimit64, 0, 0, true);
  // Of prctl only what shuts a thread in further: the next filter.
  p.WhenOneOf(__NR_prctl, 0, {PR_SET_NO_NEW_PRIVS, PR_SET_SECCOMP});
  // Files: what is open already, the tool's socket for the reporter alone.
  const int fd = reporter ? -1 : socketFd;
  for (int nr : {__NR_read, __NR_write, __NR_readv, __NR_writev, __NR_pread64, __NR_close, __NR_fstat64,
                 __NR__llseek, __NR_lseek, __NR_statx})
    p.NotOnFd(nr, fd);
  p.NotOnFd(__NR_ioctl, fd);  // a terminal's settings, read by the C library's output
  p.NotOnFd(__NR_fcntl64, fd);
  if (reporter) {
    for (int nr : {__NR_poll, __NR_ppoll, __NR_ppoll_time64}) p.Always(nr, F::Allow);
    // send and recv on the socket go through socketcall on this system.
    p.WhenOneOf(__NR_socketcall, 0, {SYS_SEND, SYS_RECV, SYS_SENDTO, SYS_RECVFROM});
    p.Always(__NR_sendto, F::Allow);
    p.Always(__NR_recvfrom, F::Allow);
  }
  if (loading) {
    // The file and what it needs, opened for reading only.
    constexpr uint32_t Writing = O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND;
    p.WhenClear(__NR_open, 1, Writing);
    p.WhenClear(__NR_openat, 2, Writing);
    for (int nr : {__NR_stat64, __NR_lstat64, __NR_fstatat64, __NR_access, __NR_faccessat, __NR_faccessat2,
                   __NR_readlink, __NR_readlinkat, __NR_getcwd, __NR_getdents64})
      p.Always(nr, F::Allow);
  }
  // Memory: no executable mapping once serving; never a change to what was
  // not writable when the filter went in.
  const uint32_t exec = loading ? 0 : PROT_EXEC;
  p.Memory(__NR_mmap2, 2, exec, 3, MAP_FIXED | MAP_FIXED_NOREPLACE, true);
  p.Memory(__NR_mprotect, 2, exec, -1, 0, false);
  p.Memory(__NR_munmap, -1, 0, -1, 0, false);
  p.Memory(__NR_mremap, -1, 0, 3, MREMAP_FIXED | 4 /* MREMAP_DONTUNMAP */, false);
  p.Memory(__NR_madvise, -1, 0, -1, 0, false);
  return p.Finish(F::Refuse, UnwritableMappings());
}

}  // namespace

bool EnterSandbox(SandboxStage stage, bool reporter, int socketFd, int runnerPid, std::string& why) {
  std::vector<sock_filter> code = BuildFilter(stage, reporter, socketFd, runnerPid);
  if (code.size() > BPF_MAXINSNS) {
    why = "its filter would be " + std::to_string(code.size()) + " instructions long";
    return false;
  }
  sock_fprog filter{static_cast<unsigned short>(code.size()), code.data()};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
    why = std::string("the system refused its filter: ") + std::strerror(errno);
    return false;
  }
  return true;
}

bool FreezeRunnerData() {
  const auto start = reinterpret_cast<uintptr_t>(__start_charpos_frozen);
  const auto stop = reinterpret_cast<uintptr_t>(__stop_charpos_frozen);
  // Linked without the script, the section shares its last page with other
  // data, which must stay writable.
  if (!start || stop <= start || start % PageSize != 0 || stop % PageSize != 0) return false;
  return mprotect(__start_charpos_frozen, stop - start, PROT_READ) == 0;
}
