#pragma once
// Turns processor faults (access violation, illegal instruction, floating-point
// exception) into C++ exceptions.
//
// Code the tool does not trust runs through CallGuarded (GuardedCall.h): a
// fault there resumes at the thunk's recovery point and needs nothing of the
// faulting code. For the tool's own code inside a FaultGuard, the handler
// makes the faulting instruction look as if it had called a function that
// throws; the exception then unwinds from there, which needs unwind
// information at every instruction that may fault (the build has
// -fnon-call-exceptions and asynchronous unwind tables), and the destructors
// between the fault and the handler that catches it run. Either way the
// signal handler itself only edits the interrupted context and allocates
// nothing, and a guard costs nothing per call.
//
// Outside every guard a fault keeps its default action (the process dies with a
// core dump), so nothing is ever swallowed by accident.
#include <csignal>

#include "platform/Failure.h"

// A fault's kind as a signal number, on Windows as well, where the exception
// code maps to the signal Linux raises for the same fault.
#ifndef SIGBUS
#define SIGBUS 10
#endif
#ifndef SIGTRAP
#define SIGTRAP 5
#endif

class EProcessorFault : public EFailure {
 public:
  EProcessorFault(int signal, const std::string& message) : EFailure(message), signal_(signal) {}
  int Signal() const { return signal_; }

 private:
  int signal_;
};

// Installs the handlers for SIGSEGV, SIGBUS, SIGILL and SIGFPE (idempotent)
// and prepares the calling thread (see PrepareThreadForGuardedCalls).
void InstallFaultHandlers();

// Called on the faulting thread for a fault outside every guard, right
// before the default action ends the process; it must be async-signal-safe.
// A runner process uses it to say on which thread it is about to die.
using FatalFaultNotice = void (*)(int signal);
void SetFatalFaultNotice(FatalFaultNotice notice);

// Marks the current thread as inside a guarded region while it lives. Nested
// guards are allowed. A fault inside throws EProcessorFault from the faulting
// instruction, after the x87 unit has been re-initialised with 0x1332.
class FaultGuard {
 public:
  FaultGuard();
  ~FaultGuard();
  FaultGuard(const FaultGuard&) = delete;
  FaultGuard& operator=(const FaultGuard&) = delete;
};

// Runs `f` inside a guard and returns what it returns.
template <class F>
decltype(auto) RunGuarded(F&& f) {
  FaultGuard guard;
  return f();
}
