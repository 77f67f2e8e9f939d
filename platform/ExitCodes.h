#pragma once
// The exit codes of charpos, of its commands without a window and of its
// runner processes: one list, so that scripts can rely on each meaning one
// thing wherever the program ends.
constexpr int ExitSuccess = 0;        // everything asked for was done, every row passed (or was timed)
constexpr int ExitFailure = 1;        // a failure was reported on standard error: a row failed, a file could not
                                      // be written or deleted, standard output could not be written
constexpr int ExitUsage = 2;          // bad usage: an option without its value or with one it cannot take,
                                      // options that do not fit together, a pattern that matches no row, a
                                      // candidate file that cannot be taken
constexpr int ExitNeedsWindow = 2;    // nothing to do without a display (the window could not open)
constexpr int ExitSkipped = 1;        // --standings: something under the paths was skipped, or a table not written
constexpr int ExitNothingUsable = 2;  // --standings: nothing usable was found to rank
constexpr int ExitInterrupted = 130;  // 128 + SIGINT, as a shell reports it: Ctrl-C or SIGTERM stopped the run
