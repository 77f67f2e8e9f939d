// Ctrl-C, Ctrl-Break and the console's close on Windows: the console control
// handler (on a thread of its own) sets the flag the long loops look at; a
// second one ends the program, except while a file is being replaced.
#include "platform/Interrupt.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<int> FirstSignal{0};
std::atomic<int> HeldSignal{0};
std::atomic<int> Replacing{0};

int SignalOf(DWORD event) { return event == CTRL_C_EVENT ? SIGINT : SIGTERM; }

BOOL WINAPI OnConsoleEvent(DWORD event) {
  const int signal = SignalOf(event);
  int none = 0;
  if (FirstSignal.compare_exchange_strong(none, signal)) return TRUE;
  if (Replacing.load() > 0) {
    HeldSignal = signal;
    return TRUE;
  }
  // Not handled: the default handler ends the process.
  return FALSE;
}

}  // namespace

InterruptScope::InterruptScope() {
  FirstSignal = 0;
  HeldSignal = 0;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

InterruptScope::~InterruptScope() {
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  FirstSignal = 0;
  HeldSignal = 0;
}

int InterruptSignal() { return FirstSignal.load(); }

void ThrowIfInterrupted() {
  if (const int signal = FirstSignal.load()) throw EInterrupted{signal};
}

FileReplacementScope::FileReplacementScope() { ++Replacing; }

FileReplacementScope::~FileReplacementScope() {
  if (--Replacing == 0 && HeldSignal.load() != 0) ExitProcess(ExitInterrupted);
}
