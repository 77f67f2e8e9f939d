#include "platform/FaultGuard.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "platform/X87.h"

namespace {

thread_local int guardDepth = 0;

std::string FaultMessage(int signal, int code, uintptr_t address);

std::string Hex8(uintptr_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

void HandleFault(int signal, siginfo_t* info, void*) {
  if (guardDepth == 0) {
    // Not ours to handle: fall back to the default action and let the faulting
    // instruction run again, which then ends the process as it would have.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signal, &dfl, nullptr);
    return;
  }
  // The kernel gave the handler a fresh x87 state; leaving by an exception skips
  // sigreturn, so that state stays. Put the tool's own state in place.
  ResetX87();
  throw EProcessorFault(signal, FaultMessage(signal, info->si_code, reinterpret_cast<uintptr_t>(info->si_addr)));
}

std::string FaultMessage(int signal, int code, uintptr_t address) {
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

}  // namespace

void InstallFaultHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = HandleFault;
    // SA_NODEFER: the handler leaves by an exception, never by sigreturn, so the
    // signal must not be blocked on entry or it would stay blocked for good.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaction(signal, &action, nullptr);
  });
}

FaultGuard::FaultGuard() {
  InstallFaultHandlers();
  ++guardDepth;
}

FaultGuard::~FaultGuard() { --guardDepth; }
