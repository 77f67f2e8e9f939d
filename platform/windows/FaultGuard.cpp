// Fault containment on Windows: a vectored exception handler, first in the
// chain, does what the signal handler does on Linux. Inside a guarded call it
// sends the thread to the thunk's landing with the stack pointer it armed;
// inside a FaultGuard it makes the faulting instruction look as if it had
// called a function that throws; anything else is passed on, so a fault
// outside every guard ends the process as it would have. The watchdog ends a
// call that makes no progress by suspending its thread and setting its
// context to the same landing.
//
// Windows has no alternate stack for exception dispatch: the system writes
// the exception record below the faulting stack pointer. A candidate that
// faults with a wrecked stack pointer therefore ends the process instead of
// landing; a user's routine runs in a runner process, where that is a
// verdict, not the end of the run.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/FaultGuard.h"
#include "platform/GuardedCall.h"
#include "platform/GuardedPages.h"
#include "platform/X87.h"

extern "C" {
uint16_t ToolSegments[5] = {};
uint32_t ToolSystemFlags = 0;
uint8_t ThunkChecksMxcsr = 0;
void GuardedCallLanding();
}

static_assert(offsetof(RecoveryPoint, CandidateEsp) == 24);
static_assert(offsetof(RecoveryPoint, FaultWasWrite) == 64);

namespace {

// The watchdog's "signal": no exception code of the system's.
constexpr int WatchdogSignal = 0x7D0;

struct PendingFault {
  int Signal;
  DWORD Code;
  uintptr_t Address;
};

class PreparedThread;

// What the handler keeps per thread. Not in C++ thread-local variables: the
// Windows C++ runtime keeps those in memory of its own that it frees while a
// thread ends, when the handler may still need them. This lives in a
// fiber-local slot, given back by the slot's callback when the thread ends.
struct ThreadState {
  int GuardDepth = 0;
  PendingFault Pending = {};
  bool MxcsrTaken = false;
  PreparedThread* Prepared = nullptr;
};

DWORD threadStateSlot = FLS_OUT_OF_INDEXES;

// Null on a thread that was never prepared.
ThreadState* CurrentThreadState() {
  return threadStateSlot == FLS_OUT_OF_INDEXES ? nullptr : static_cast<ThreadState*>(FlsGetValue(threadStateSlot));
}
std::atomic<int> timeoutSeconds{10};
std::atomic<FatalFaultNotice> fatalFaultNotice{nullptr};

// The signal Linux raises for the same fault; 0 for exceptions that are no
// processor fault (C++ exceptions, debugger notices), which are passed on.
int SignalOf(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
      return SIGSEGV;
    case EXCEPTION_DATATYPE_MISALIGNMENT:
      return SIGBUS;
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
      return SIGILL;
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW:
    case 0xC00002B4:  // STATUS_FLOAT_MULTIPLE_FAULTS (SSE)
    case 0xC00002B5:  // STATUS_FLOAT_MULTIPLE_TRAPS
      return SIGFPE;
    case EXCEPTION_BREAKPOINT:
    case EXCEPTION_SINGLE_STEP:
      return SIGTRAP;
    default:
      return 0;
  }
}

std::string Hex8(uintptr_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

// The same words as the Linux build for the same fault.
std::string FaultMessage(int signal, DWORD code, uintptr_t address) {
  if (signal == WatchdogSignal)
    return "Candidate did not return within " + std::to_string(CandidateTimeoutSeconds()) + " s";
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
      return "Access violation at address " + Hex8(address);
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
      return "Privileged or illegal instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "Division by zero";
    case EXCEPTION_INT_OVERFLOW: return "Integer overflow";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: return "Floating point division by zero";
    case EXCEPTION_FLT_OVERFLOW: return "Floating point overflow";
    case EXCEPTION_FLT_UNDERFLOW: return "Floating point underflow";
    case EXCEPTION_FLT_INEXACT_RESULT: return "Inexact floating point result";
    case EXCEPTION_SINGLE_STEP: return "Single-step trap (trap flag set)";
    case EXCEPTION_BREAKPOINT: return "Breakpoint trap";
    default:
      if (signal == SIGFPE) return "Invalid floating point operation";
      return "Processor fault (exception " + Hex8(code) + ")";
  }
}

[[noreturn]] __attribute__((force_align_arg_pointer, noinline)) void ThrowPendingFault() {
  ResetX87();
  const PendingFault fault = CurrentThreadState()->Pending;
  throw EProcessorFault(fault.Signal, FaultMessage(fault.Signal, fault.Code, fault.Address));
}

// Puts the context at the thunk's landing with the armed stack pointer and
// the tool's segment registers and flags.
void SendToLanding(CONTEXT& context, const RecoveryPoint& point) {
  context.Esp = point.Esp;
  context.Eip = static_cast<DWORD>(reinterpret_cast<uintptr_t>(&GuardedCallLanding));
  context.EFlags = (context.EFlags & ~CheckedFlags) | ToolSystemFlags;
  context.SegSs = ToolSegments[0];
  context.SegDs = ToolSegments[1];
  context.SegEs = ToolSegments[2];
  context.SegFs = ToolSegments[3];
  context.SegGs = ToolSegments[4];
}

LONG CALLBACK OnException(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  CONTEXT& context = *pointers->ContextRecord;
  const int signal = SignalOf(record.ExceptionCode);
  if (signal == 0) return EXCEPTION_CONTINUE_SEARCH;
  const bool access = record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2;
  const uintptr_t address =
      access ? static_cast<uintptr_t>(record.ExceptionInformation[1]) : reinterpret_cast<uintptr_t>(record.ExceptionAddress);
  RecoveryPoint& point = CurrentRecoveryPoint;
  if (point.Esp != 0) {
    point.FaultSignal = signal;
    point.FaultCode = static_cast<int32_t>(record.ExceptionCode);
    point.FaultAddress = static_cast<uint32_t>(address);
    point.FaultWasWrite = access && record.ExceptionInformation[0] == 1;
    SendToLanding(context, point);
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  // A trap of the tool's own code is not a fault to throw from.
  ThreadState* state = CurrentThreadState();
  if (state && state->GuardDepth > 0 && signal != SIGTRAP) {
    state->Pending = {signal, record.ExceptionCode, address};
    auto* esp = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(context.Esp));
    *--esp = context.Eip + 1;
    context.Esp = static_cast<DWORD>(reinterpret_cast<uintptr_t>(esp));
    context.Eip = static_cast<DWORD>(reinterpret_cast<uintptr_t>(&ThrowPendingFault));
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  if (FatalFaultNotice notice = fatalFaultNotice.load(std::memory_order_relaxed)) notice(signal);
  return EXCEPTION_CONTINUE_SEARCH;
}

// --- the watchdog -------------------------------------------------------------

struct WatchedThread {
  RecoveryPoint* Point;
  HANDLE Thread;
  uint32_t LastCalls;
  std::chrono::steady_clock::time_point Since;
};

std::mutex watchedMutex;
std::vector<WatchedThread>& Watched() {
  static auto* watched = new std::vector<WatchedThread>;
  return *watched;
}

// Ends the call `thread` is stuck in: suspended, its context set to the
// landing as a fault's would be, resumed.
void EndStuckCall(WatchedThread& thread) {
  if (SuspendThread(thread.Thread) == static_cast<DWORD>(-1)) return;
  volatile RecoveryPoint* point = thread.Point;
  CONTEXT context{};
  context.ContextFlags = CONTEXT_FULL;
  if (point->Esp != 0 && GetThreadContext(thread.Thread, &context)) {
    point->FaultSignal = WatchdogSignal;
    point->FaultCode = 0;
    point->FaultAddress = 0;
    point->FaultWasWrite = 0;
    SendToLanding(context, *const_cast<RecoveryPoint*>(point));
    SetThreadContext(thread.Thread, &context);
  }
  ResumeThread(thread.Thread);
}

[[noreturn]] void RunWatchdog() {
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
        EndStuckCall(thread);
        thread.Since = now;
      }
    }
  }
}

class PreparedThread {
 public:
  PreparedThread() : candidateStack_(CandidateStackSize + GuardedPages::PageSize(), 0, std::nothrow) {
    if (candidateStack_.FailedCall()) {
      std::fprintf(stderr, "charpos: %s of the candidate stack failed (error %lu)\n", candidateStack_.FailedCall(),
                   GetLastError());
      std::abort();
    }
    CurrentRecoveryPoint.CandidateEsp =
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(candidateStack_.End() - GuardedPages::PageSize()));
    HANDLE self = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self,
                    THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_SET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE, 0);
    std::lock_guard<std::mutex> lock(watchedMutex);
    Watched().push_back({&CurrentRecoveryPoint, self, 0, std::chrono::steady_clock::now()});
  }
  ~PreparedThread() {
    std::lock_guard<std::mutex> lock(watchedMutex);
    auto& watched = Watched();
    for (auto it = watched.begin(); it != watched.end(); ++it)
      if (it->Point == &CurrentRecoveryPoint) {
        CloseHandle(it->Thread);
        watched.erase(it);
        break;
      }
    CurrentRecoveryPoint.CandidateEsp = 0;
  }
  PreparedThread(const PreparedThread&) = delete;
  PreparedThread& operator=(const PreparedThread&) = delete;

 private:
  static constexpr size_t CandidateStackSize = 256 * 1024;
  GuardedPages candidateStack_;
};

void CALLBACK EndThreadState(void* data);

void InstallHandlersOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    threadStateSlot = FlsAlloc(EndThreadState);
    if (!ReserveRecoveryPointSlots()) {
      std::fputs("charpos: the thread-local slots of the guarded call are taken by another part of the process\n",
                 stderr);
      std::abort();
    }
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
    AddVectoredExceptionHandler(1, OnException);
    std::thread(RunWatchdog).detach();
  });
}

void CALLBACK EndThreadState(void* data) {
  auto* state = static_cast<ThreadState*>(data);
  delete state->Prepared;
  delete state;
}

// The calling thread's state, made on first use.
ThreadState& PreparedThreadState() {
  InstallHandlersOnce();
  auto* state = static_cast<ThreadState*>(FlsGetValue(threadStateSlot));
  if (!state) {
    state = new ThreadState;
    FlsSetValue(threadStateSlot, state);
  }
  return *state;
}

}  // namespace

bool ReserveRecoveryPointSlots() {
  constexpr DWORD last = RecoveryPointFirstSlot + (sizeof(RecoveryPoint) + 3) / 4 - 1;
  // TlsAlloc hands out the lowest free slot: take slots until past ours,
  // then give back the ones below.
  std::vector<DWORD> below;
  std::vector<bool> ours(last + 1, false);
  for (;;) {
    const DWORD slot = TlsAlloc();
    if (slot == TLS_OUT_OF_INDEXES) break;
    if (slot < RecoveryPointFirstSlot) {
      below.push_back(slot);
      continue;
    }
    if (slot > last) {
      TlsFree(slot);
      break;
    }
    ours[slot] = true;
    if (slot == last) break;
  }
  for (DWORD slot : below) TlsFree(slot);
  for (DWORD slot = RecoveryPointFirstSlot; slot <= last; ++slot)
    if (!ours[slot]) return false;
  return true;
}

extern "C" [[noreturn]] __attribute__((force_align_arg_pointer, used)) void RaiseRecoveredFault() {
  const RecoveryPoint& point = CurrentRecoveryPoint;
  throw EProcessorFault(point.FaultSignal,
                        FaultMessage(point.FaultSignal, static_cast<DWORD>(point.FaultCode), point.FaultAddress));
}

void PrepareThreadForGuardedCalls() {
  ThreadState& state = PreparedThreadState();
  if (!state.Prepared) state.Prepared = new PreparedThread;
  if (!state.MxcsrTaken && ThunkChecksMxcsr) {
    asm volatile("stmxcsr %0" : "=m"(CurrentRecoveryPoint.Mxcsr));
    state.MxcsrTaken = true;
  }
}

extern "C" __attribute__((used)) void PrepareThreadForGuardedCallsFromThunk() { PrepareThreadForGuardedCalls(); }

// Windows has no signal mask, signal handlers or signal stack for a routine
// to change; the vectored handler list cannot be read back.
SignalStateCheck::SignalStateCheck() : mask_(0) {}

std::string SignalStateCheck::Changes() const { return {}; }

int CandidateTimeoutSeconds() { return timeoutSeconds.load(std::memory_order_relaxed); }

void SetCandidateTimeoutSeconds(int seconds) { timeoutSeconds.store(seconds < 1 ? 1 : seconds); }

void InstallFaultHandlers() { PrepareThreadForGuardedCalls(); }

void SetFatalFaultNotice(FatalFaultNotice notice) { fatalFaultNotice.store(notice); }

FaultGuard::FaultGuard() {
  PrepareThreadForGuardedCalls();
  ++CurrentThreadState()->GuardDepth;
}

FaultGuard::~FaultGuard() { --CurrentThreadState()->GuardDepth; }
