#include "platform/Interrupt.h"

#include <atomic>

namespace {

volatile std::sig_atomic_t FirstSignal = 0;
volatile std::sig_atomic_t HeldSignal = 0;
std::atomic<int> Replacing{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the counter");

void EndWithDefaultAction(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
}

extern "C" void OnInterrupt(int signal) {
  if (FirstSignal == 0) {
    FirstSignal = signal;
    return;
  }
  if (Replacing.load() > 0) {
    HeldSignal = signal;
    return;
  }
  // Blocked while the handler runs, the raised signal ends the program as
  // soon as the handler returns.
  EndWithDefaultAction(signal);
}

}  // namespace

InterruptScope::InterruptScope() {
  FirstSignal = 0;
  HeldSignal = 0;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &oldInt_);
  sigaction(SIGTERM, &action, &oldTerm_);
}

InterruptScope::~InterruptScope() {
  sigaction(SIGINT, &oldInt_, nullptr);
  sigaction(SIGTERM, &oldTerm_, nullptr);
  // The flag means something only while a run listens for it: a later run
  // without a scope must not stop for a signal an earlier one took.
  FirstSignal = 0;
  HeldSignal = 0;
}

int InterruptSignal() { return FirstSignal; }

void ThrowIfInterrupted() {
  if (FirstSignal != 0) throw EInterrupted{FirstSignal};
}

FileReplacementScope::FileReplacementScope() { ++Replacing; }

FileReplacementScope::~FileReplacementScope() {
  if (--Replacing == 0 && HeldSignal != 0) EndWithDefaultAction(HeldSignal);
}
