#pragma once
// Turns processor faults (access violation, illegal instruction, floating-point
// exception) raised inside a guarded region into C++ exceptions.
//
// The signal handler throws straight out of the signal frame. That needs unwind
// information at every instruction that may fault, which the build provides
// (-fnon-call-exceptions, asynchronous unwind tables, CFI in the assembly
// candidates). In exchange a guard costs nothing per call: one guard can wrap a
// whole benchmark run or a whole validation suite, and the destructors between
// the fault and the handler that catches it still run.
//
// Outside every guard a fault keeps its default action (the process dies with a
// core dump), so nothing is ever swallowed by accident.
#include "platform/Failure.h"

class EProcessorFault : public EFailure {
 public:
  EProcessorFault(int signal, const std::string& message) : EFailure(message), signal_(signal) {}
  int Signal() const { return signal_; }

 private:
  int signal_;
};

// Installs the handlers for SIGSEGV, SIGBUS, SIGILL and SIGFPE (idempotent).
void InstallFaultHandlers();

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
