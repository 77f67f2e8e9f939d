#include "platform/FaultGuard.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/GuardedCall.h"
#include "platform/X87.h"

extern "C" {
__thread RecoveryPoint CurrentRecoveryPoint = {};
}
extern "C" void GuardedCallLanding();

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

constexpr uint32_t EflagsDirection = 0x400;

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
    default:
      return "Processor fault (signal " + std::to_string(signal) + ")";
  }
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
void HandleFault(int signal, siginfo_t* info, void* context) {
  auto& registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
  RecoveryPoint& point = CurrentRecoveryPoint;
  if (point.Esp != 0) {
    point.FaultSignal = signal;
    point.FaultCode = info->si_code;
    point.FaultAddress = reinterpret_cast<uintptr_t>(info->si_addr);
    registers[REG_ESP] = static_cast<greg_t>(point.Esp);
    registers[REG_EIP] = static_cast<greg_t>(reinterpret_cast<uintptr_t>(&GuardedCallLanding));
    registers[REG_EFL] = static_cast<greg_t>(static_cast<uint32_t>(registers[REG_EFL]) & ~EflagsDirection);
    return;
  }
  // The watchdog's signal came late, after the call returned: nothing to end.
  if (signal == WatchdogSignal()) return;
  if (guardDepth > 0) {
    pendingFault = {signal, info->si_code, reinterpret_cast<uintptr_t>(info->si_addr)};
    // The unwinder looks up the frame of a return address one byte before it;
    // one past the faulting instruction makes it look up that instruction.
    auto* esp = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(registers[REG_ESP]));
    *--esp = static_cast<uint32_t>(registers[REG_EIP]) + 1;
    registers[REG_ESP] = static_cast<greg_t>(reinterpret_cast<uintptr_t>(esp));
    registers[REG_EIP] = static_cast<greg_t>(reinterpret_cast<uintptr_t>(&ThrowPendingFault));
    return;
  }
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(signal, &dfl, nullptr);
}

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
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto now = std::chrono::steady_clock::now();
    const auto limit = std::chrono::seconds(CandidateTimeoutSeconds());
    std::lock_guard<std::mutex> lock(watchedMutex);
    for (WatchedThread& thread : Watched()) {
      const volatile RecoveryPoint* point = thread.Point;
      const uint32_t calls = point->Calls;
      if (point->Esp == 0 || calls != thread.LastCalls) {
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
  PreparedThread() {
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
  }
  PreparedThread(const PreparedThread&) = delete;
  PreparedThread& operator=(const PreparedThread&) = delete;

 private:
  static constexpr size_t StackSize = 64 * 1024;
  std::vector<char> stack_;
};

void InstallHandlersOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = HandleFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, WatchdogSignal()}) sigaction(signal, &action, nullptr);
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
}

int CandidateTimeoutSeconds() { return timeoutSeconds.load(std::memory_order_relaxed); }

void SetCandidateTimeoutSeconds(int seconds) { timeoutSeconds.store(seconds < 1 ? 1 : seconds); }

void InstallFaultHandlers() { PrepareThreadForGuardedCalls(); }

FaultGuard::FaultGuard() {
  PrepareThreadForGuardedCalls();
  ++guardDepth;
}

FaultGuard::~FaultGuard() { --guardDepth; }
