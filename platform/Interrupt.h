#pragma once
// Ctrl-C (SIGINT) and SIGTERM during a long run without a window: the run
// stops at the next point where stopping is safe, says and exports what it
// finished, and ends with exit code 130, instead of the process dying with
// everything it measured.
//
// While an InterruptScope lives, the first of the two signals only sets a
// flag (the handler does nothing else, so it is async-signal-safe). The long
// loops look at the flag between measurements, strings and tests, never
// inside a timed loop, and ThrowIfInterrupted leaves them with EInterrupted.
// A second signal ends the program at once with the signal's default action,
// except while a file is being replaced (FileReplacementScope): then it waits
// until the new file stands complete under its name, so that no half-written
// or temporary file is left.
#include <csignal>

#include "platform/ExitCodes.h"  // ExitInterrupted

// Raised when the run is to stop. On purpose no std::exception: the drivers
// catch every std::exception per candidate and go on with the next one; an
// interrupt is no failure of a candidate and must leave the whole run.
struct EInterrupted {
  int Signal = SIGINT;
};

class InterruptScope {
 public:
  // Installs the handler for SIGINT and SIGTERM and clears the flag; the
  // destructor puts back what was there before and clears the flag again.
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

 private:
#ifndef _WIN32
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
#endif
};

// The first signal received while the current scope lives, 0 when none (and
// outside a scope).
int InterruptSignal();
inline bool InterruptRequested() { return InterruptSignal() != 0; }

// Raises EInterrupted when a signal was received.
void ThrowIfInterrupted();

// Around the writing and renaming of a file: a second signal is held back
// until the scope ends, and then takes its default action.
class FileReplacementScope {
 public:
  FileReplacementScope();
  ~FileReplacementScope();
  FileReplacementScope(const FileReplacementScope&) = delete;
  FileReplacementScope& operator=(const FileReplacementScope&) = delete;
};
