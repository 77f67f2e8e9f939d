#include "platform/FaultGuard.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/GuardedCall.h"
#include "platform/GuardedPages.h"
#include "platform/X87.h"

extern "C" {
__thread RecoveryPoint CurrentRecoveryPoint = {};
uint16_t ToolSegments[5] = {};
uint32_t ToolSystemFlags = 0;
uint8_t ThunkChecksMxcsr = 0;
void GuardedCallLanding();
void FaultHandlerEntry(int, siginfo_t*, void*);
void HandleFault(int signal, siginfo_t* info, void* context);
}

// The offsets GuardedCall.S and the timed loop use (CandidateStateMacros.h).
static_assert(offsetof(RecoveryPoint, CandidateEsp) == 24);
static_assert(offsetof(RecoveryPoint, StateBreaks) == 28);
static_assert(offsetof(RecoveryPoint, Argument) == 32);
static_assert(offsetof(RecoveryPoint, ControlWord) == 36);
static_assert(offsetof(RecoveryPoint, ControlWordAfter) == 40);
static_assert(offsetof(RecoveryPoint, Mxcsr) == 44);
static_assert(offsetof(RecoveryPoint, MxcsrAfter) == 52);
static_assert(offsetof(RecoveryPoint, FlagsAfter) == 56);
static_assert(offsetof(RecoveryPoint, SegmentChange) == 60);
static_assert(offsetof(RecoveryPoint, FaultWasWrite) == 64);

namespace {

// The fault of the tool's own code that the handler turned into a call of
// ThrowPendingFault. Plain data: the handler only stores numbers.
struct PendingFault {
  int Signal;
  int Code;
  uintptr_t Address;
};

thread_local int guardDepth = 0;
thread_local PendingFault pendingFault = {};

std::atomic<int> timeoutSeconds{10};

int WatchdogSignal() { return SIGRTMIN + 5; }


// The signals whose handler is the tool's: processor faults, the traps and
// aborts a candidate may cause, and the watchdog's.
std::vector<int> ToolSignals() { return {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT, SIGSYS, WatchdogSignal()}; }

// The signal's name as the system spells it ("SIGSEGV"), or its number.
std::string SignalName(int signal) {
  if (const char* abbreviation = sigabbrev_np(signal)) return std::string("SIG") + abbreviation;
  if (signal >= SIGRTMIN && signal <= SIGRTMAX) return "SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
  return "signal " + std::to_string(signal);
}

std::string Hex8(uintptr_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

std::string FaultMessage(int signal, int code, uintptr_t address) {
  if (signal == WatchdogSignal())
    return "Candidate did not return within " + std::to_string(CandidateTimeoutSeconds()) + " s";
  switch (signal) {
    case SIGSEGV:
    case SIGBUS:
      return "Access violation at address " + Hex8(address);
    case SIGILL:
      return "Privileged or illegal instruction";
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV: return "Division by zero";
        case FPE_INTOVF: return "Integer overflow";
        case FPE_FLTDIV: return "Floating point division by zero";
        case FPE_FLTOVF: return "Floating point overflow";
        case FPE_FLTUND: return "Floating point underflow";
        case FPE_FLTRES: return "Inexact floating point result";
        default: return "Invalid floating point operation";
      }
    case SIGTRAP:
      // int3 comes as SI_KERNEL; a set trap flag as TRAP_TRACE.
      if (code == TRAP_TRACE) return "Single-step trap (trap flag set)";
      return "Breakpoint trap";
    case SIGABRT:
      return "Aborted (SIGABRT)";
    case SIGSYS:
      return "Bad system call (SIGSYS)";
    default:
      return "Processor fault (signal " + std::to_string(signal) + ")";
  }
}

// Signals that running the interrupted instruction again does not raise
// again: a trap, an abort, a bad system call, or anything sent by kill.
bool RaisedOnce(int signal, const siginfo_t* info) {
  return signal == SIGTRAP || signal == SIGABRT || signal == SIGSYS || info->si_code <= 0;
}

// Entered "called" from the faulting instruction of the tool's own code (see
// HandleFault), so the exception unwinds from there through frames that all
// have unwind information. The stack may be off the 16-byte boundary that
// compiled code expects on entry: realign it.
[[noreturn]] __attribute__((force_align_arg_pointer, noinline)) void ThrowPendingFault() {
  // sigreturn brought back the x87 state of the fault; start it afresh.
  ResetX87();
  const PendingFault fault = pendingFault;
  throw EProcessorFault(fault.Signal, FaultMessage(fault.Signal, fault.Code, fault.Address));
}

// Runs on the thread's own signal stack, allocates nothing and leaves by
// sigreturn after editing the interrupted context:
//   - inside a guarded call, resume at the thunk's landing with the stack
//     pointer it armed, whatever the called code did to its stack;
//   - inside a FaultGuard, make the faulting instruction look as if it had
//     called ThrowPendingFault;
//   - elsewhere, the fault is not ours: restore the default action and let the
//     instruction run again, which ends the process as it would have.
std::atomic<FatalFaultNotice> fatalFaultNotice{nullptr};

}  // namespace

extern "C" void HandleFault(int signal, siginfo_t* info, void* context) {
  auto& registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
  RecoveryPoint& point = CurrentRecoveryPoint;
  if (point.Esp != 0) {
    point.FaultSignal = signal;
    point.FaultCode = info->si_code;
    point.FaultAddress = reinterpret_cast<uintptr_t>(info->si_addr);
    // Bit 1 of the page-fault error code: the access was a write.
    point.FaultWasWrite = (signal == SIGSEGV || signal == SIGBUS) && (registers[REG_ERR] & 2) != 0;
    registers[REG_ESP] = static_cast<greg_t>(point.Esp);
    registers[REG_EIP] = static_cast<greg_t>(reinterpret_cast<uintptr_t>(&GuardedCallLanding));
    // The landing runs with the tool's segment registers and flags, whatever
    // the candidate left in them.
    registers[REG_EFL] = static_cast<greg_t>((static_cast<uint32_t>(registers[REG_EFL]) & ~CheckedFlags) | ToolSystemFlags);
    registers[REG_SS] = ToolSegments[0];
    registers[REG_DS] = ToolSegments[1];
    registers[REG_ES] = ToolSegments[2];
    registers[REG_FS] = ToolSegments[3];
    registers[REG_GS] = ToolSegments[4];
    return;
  }
  // The watchdog's signal came late, after the call returned: nothing to end.
  if (signal == WatchdogSignal()) return;
  // A trap or an abort of the tool's own code is not a fault to throw from.
  if (guardDepth > 0 && !RaisedOnce(signal, info)) {
    pendingFault = {signal, info->si_code, reinterpret_cast<uintptr_t>(info->si_addr)};
    // The unwinder looks up the frame of a return address one byte before it;
    // one past the faulting instruction makes it look up that instruction.
    auto* esp = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(registers[REG_ESP]));
    *--esp = static_cast<uint32_t>(registers[REG_EIP]) + 1;
    registers[REG_ESP] = static_cast<greg_t>(reinterpret_cast<uintptr_t>(esp));
    registers[REG_EIP] = static_cast<greg_t>(reinterpret_cast<uintptr_t>(&ThrowPendingFault));
    return;
  }
  if (FatalFaultNotice notice = fatalFaultNotice.load(std::memory_order_relaxed)) notice(signal);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(signal, &dfl, nullptr);
  // A fault comes back when the instruction runs again; the rest must be
  // raised again to take their default action (pending until the return).
  if (RaisedOnce(signal, info)) raise(signal);
}

namespace {

// --- the watchdog -------------------------------------------------------------
// One thread for the process. Every tenth of a second it looks at the recovery
// point of each prepared thread; a call that is still running with the call
// counter unchanged for the whole limit gets the watchdog's signal, which the
// handler turns into the landing like a fault. Nothing of this runs per call.

struct WatchedThread {
  RecoveryPoint* Point;
  pid_t Tid;
  uint32_t LastCalls;
  std::chrono::steady_clock::time_point Since;
};

std::mutex watchedMutex;
std::vector<WatchedThread>& Watched() {
  static auto* watched = new std::vector<WatchedThread>;  // lives as long as the watchdog
  return *watched;
}

[[noreturn]] void RunWatchdog() {
  const pid_t pid = getpid();
  auto last = std::chrono::steady_clock::now();
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto now = std::chrono::steady_clock::now();
    // A look a second or more after the last: the whole process was
    // stopped (SIGSTOP, Ctrl-Z) and no call could go on meanwhile, so that
    // time counts against none. The call that was running when it stopped
    // may be looked at before it has had a moment to move again.
    const bool wasStopped = now - last >= std::chrono::seconds(1);
    last = now;
    const auto limit = std::chrono::seconds(CandidateTimeoutSeconds());
    std::lock_guard<std::mutex> lock(watchedMutex);
    for (WatchedThread& thread : Watched()) {
      const volatile RecoveryPoint* point = thread.Point;
      const uint32_t calls = point->Calls;
      if (point->Esp == 0 || calls != thread.LastCalls || wasStopped) {
        thread.LastCalls = calls;
        thread.Since = now;
      } else if (now - thread.Since >= limit) {
        syscall(SYS_tgkill, pid, thread.Tid, WatchdogSignal());
        thread.Since = now;  // and again after another limit if it is still stuck
      }
    }
  }
}

// A prepared thread: its signal stack and its place in the watchdog's list,
// both given up when the thread ends.
class PreparedThread {
 public:
  // The candidate stack: an inaccessible page, the stack, the page above the
  // candidate's return address (its caller's frame, kept zero), and another
  // inaccessible page. Runaway recursion or a stack pointer that walks off
  // either end faults instead of writing into anything of the tool's.
  PreparedThread()
      : candidateStack_(CandidateStackSize + GuardedPages::PageSize(), MAP_NORESERVE, std::nothrow) {
    // A stack without its guard pages would let a candidate write into the
    // tool's memory: no guarded call without them.
    if (candidateStack_.FailedCall()) {
      std::fprintf(stderr, "charpos: %s of the candidate stack: %s\n", candidateStack_.FailedCall(),
                   std::strerror(errno));
      std::abort();
    }
    CurrentRecoveryPoint.CandidateEsp =
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(candidateStack_.End() - GuardedPages::PageSize()));
    stack_.resize(StackSize);
    stack_t alternate{};
    alternate.ss_sp = stack_.data();
    alternate.ss_size = stack_.size();
    if (sigaltstack(&alternate, nullptr) != 0) std::perror("sigaltstack");
    std::lock_guard<std::mutex> lock(watchedMutex);
    Watched().push_back({&CurrentRecoveryPoint, static_cast<pid_t>(syscall(SYS_gettid)), 0,
                         std::chrono::steady_clock::now()});
  }
  ~PreparedThread() {
    {
      std::lock_guard<std::mutex> lock(watchedMutex);
      auto& watched = Watched();
      for (auto it = watched.begin(); it != watched.end(); ++it)
        if (it->Point == &CurrentRecoveryPoint) {
          watched.erase(it);
          break;
        }
    }
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    CurrentRecoveryPoint.CandidateEsp = 0;
  }
  const std::vector<char>& SignalStack() const { return stack_; }
  PreparedThread(const PreparedThread&) = delete;
  PreparedThread& operator=(const PreparedThread&) = delete;

 private:
  static constexpr size_t StackSize = 64 * 1024;
  static constexpr size_t CandidateStackSize = 256 * 1024;
  std::vector<char> stack_;
  GuardedPages candidateStack_;
};

struct sigaction ToolAction() {
  struct sigaction action {};
  action.sa_sigaction = FaultHandlerEntry;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  return action;
}

void InstallHandlersOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    uint16_t ss, ds, es, fs, gs;
    asm volatile("mov %%ss, %0\n\tmov %%ds, %1\n\tmov %%es, %2\n\tmov %%fs, %3\n\tmov %%gs, %4"
                 : "=r"(ss), "=r"(ds), "=r"(es), "=r"(fs), "=r"(gs));
    ToolSegments[0] = ss;
    ToolSegments[1] = ds;
    ToolSegments[2] = es;
    ToolSegments[3] = fs;
    ToolSegments[4] = gs;
    uint32_t flags;
    asm volatile("pushfl\n\tpopl %0" : "=r"(flags));
    ToolSystemFlags = flags & CheckedFlags & ~EflagsDirection;
    ThunkChecksMxcsr = __builtin_cpu_supports("sse") ? 1 : 0;
    const struct sigaction action = ToolAction();
    for (int signal : ToolSignals()) sigaction(signal, &action, nullptr);
    // The signals that end the program from outside are for the main
    // thread: one that holds them for a moment (while it renames a file into
    // place) must not have them taken by the watchdog instead. The thread
    // starts with them blocked, so there is no moment at which it could.
    sigset_t ending, before;
    sigemptyset(&ending);
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ending, s);
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    std::thread(RunWatchdog).detach();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  });
}

thread_local const std::vector<char>* signalStackOfThread = nullptr;


}  // namespace

// Entered by a jump from GuardedCallLanding with the caller's return address
// on top of the stack: throws from the caller's call of the thunk.
extern "C" [[noreturn]] __attribute__((force_align_arg_pointer, used)) void RaiseRecoveredFault() {
  const RecoveryPoint& point = CurrentRecoveryPoint;
  throw EProcessorFault(point.FaultSignal, FaultMessage(point.FaultSignal, point.FaultCode, point.FaultAddress));
}

void PrepareThreadForGuardedCalls() {
  InstallHandlersOnce();
  thread_local PreparedThread prepared;
  thread_local bool mxcsrTaken = false;
  if (!mxcsrTaken && ThunkChecksMxcsr) {
    asm volatile("stmxcsr %0" : "=m"(CurrentRecoveryPoint.Mxcsr));
    mxcsrTaken = true;
  }
  signalStackOfThread = &prepared.SignalStack();
}

extern "C" __attribute__((used)) void PrepareThreadForGuardedCallsFromThunk() { PrepareThreadForGuardedCalls(); }

SignalStateCheck::SignalStateCheck() : mask_(0) {
  sigset_t mask;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  for (int signal = 1; signal <= 64; ++signal)
    if (sigismember(&mask, signal) == 1) mask_ |= uint64_t{1} << (signal - 1);
}

std::string SignalStateCheck::Changes() const {
  std::vector<std::string> parts;
  sigset_t now;
  sigprocmask(SIG_BLOCK, nullptr, &now);
  std::string blocked, unblocked;
  sigset_t before;
  sigemptyset(&before);
  for (int signal = 1; signal <= 64; ++signal) {
    const bool was = (mask_ >> (signal - 1)) & 1;
    if (was) sigaddset(&before, signal);
    const bool is = sigismember(&now, signal) == 1;
    if (was == is) continue;
    std::string& list = is ? blocked : unblocked;
    list += (list.empty() ? "" : ", ") + SignalName(signal);
  }
  if (!blocked.empty() || !unblocked.empty()) {
    std::string text = "signal mask changed:";
    if (!blocked.empty()) text += " " + blocked + " blocked";
    if (!unblocked.empty()) text += std::string(blocked.empty() ? " " : ", ") + unblocked + " unblocked";
    parts.push_back(text);
    sigprocmask(SIG_SETMASK, &before, nullptr);
  }
  const struct sigaction tool = ToolAction();
  for (int signal : ToolSignals()) {
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    const bool siginfo = (action.sa_flags & SA_SIGINFO) != 0;
    if (siginfo && action.sa_sigaction == tool.sa_sigaction && (action.sa_flags & SA_ONSTACK)) continue;
    std::string now;
    if (!siginfo && action.sa_handler == SIG_DFL) now = "SIG_DFL";
    else if (!siginfo && action.sa_handler == SIG_IGN) now = "SIG_IGN";
    else if (siginfo && action.sa_sigaction == tool.sa_sigaction) now = "the tool's without its signal stack";
    else now = "a handler at " + HexText(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(
                                          siginfo ? reinterpret_cast<void*>(action.sa_sigaction)
                                                  : reinterpret_cast<void*>(action.sa_handler))),
                                      8);
    parts.push_back(SignalName(signal) + " handler changed from the tool's to " + now);
    sigaction(signal, &tool, nullptr);
  }
  if (signalStackOfThread) {
    stack_t current{};
    sigaltstack(nullptr, &current);
    const std::vector<char>& own = *signalStackOfThread;
    if ((current.ss_flags & SS_DISABLE) || current.ss_sp != own.data() || current.ss_size != own.size()) {
      parts.push_back("signal stack changed");
      // Not while running on it: this is the tool's own code, off it.
      stack_t alternate{};
      alternate.ss_sp = const_cast<char*>(own.data());
      alternate.ss_size = own.size();
      sigaltstack(&alternate, nullptr);
    }
  }
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
  return text;
}

int CandidateTimeoutSeconds() { return timeoutSeconds.load(std::memory_order_relaxed); }

void SetCandidateTimeoutSeconds(int seconds) { timeoutSeconds.store(seconds < 1 ? 1 : seconds); }

void InstallFaultHandlers() { PrepareThreadForGuardedCalls(); }

void SetFatalFaultNotice(FatalFaultNotice notice) { fatalFaultNotice.store(notice); }

FaultGuard::FaultGuard() {
  PrepareThreadForGuardedCalls();
  ++guardDepth;
}

FaultGuard::~FaultGuard() { --guardDepth; }
