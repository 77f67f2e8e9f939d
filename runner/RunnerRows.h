#pragma once
// The rows whose routines run in runner processes, and the hooks through
// which the drivers reach them (validation/RowValidation.h,
// benchmark/RowTiming.h). Every row has a runner of its own (which loads the
// row's file), kept for the row's later requests while it serves well; a
// runner that fails a row, or sees its routine fault, is ended, and the
// row's next request gets a new one. A file whose
// initialisation crashes, ends the process or does not finish within 10 s
// keeps its rows, and each of them fails with that reason.
#include <functional>
#include <string>
#include <vector>

// How long a file's initialisation (loading it, its constructors) may take.
constexpr double InitialisationLimitSeconds = 10;

// The budget of one row's validation and of its strict check. Measured in a
// runner (the whole command, process starts included, load 16 to 30 on 15
// processors): the slowest built-in validates in 0.05 to 0.24 s, the slowest
// strict check takes 0.05 to 0.12 s, a plain byte-by-byte C routine 0.08 to
// 0.13 s. The default is over a hundred times that: room for a routine far
// slower than any built-in on a machine far busier.
constexpr double DefaultRowTimeLimitSeconds = 30;
void SetRowTimeLimitSeconds(double seconds);
double RowTimeLimitSeconds();

// Adds the rows of every file, in the order given: the file's exported
// CharPos_ functions are read from the file itself, then a runner loads it
// and reports where they lie. Raises EFailure with a message that begins with
// the file name when the file cannot be taken (as the loader says) or cannot
// be loaded (a missing library, say). Returns one note per file whose
// initialisation failed, e.g. "./libx.so: its initialisation did not finish
// within 10 s; its rows fail".
std::vector<std::string> LoadCandidateFilesInRunners(const std::vector<std::string>& files);

// For measurements and tests: every built-in row whose name matches the
// shell-style `pattern` gets a twin named NAME@runner, the same routine run
// in a runner process. Returns how many were added.
int AddRunnerTwins(const std::string& pattern);

// Makes the drivers hand runner rows to their runners. Idempotent.
void InstallRunnerHooks();

// Called whenever a runner fails a row, with the row's name and the reason,
// before the failure is raised to the driver; e.g. to say it on standard
// error in an unattended run.
void SetRunnerFailureNotice(std::function<void(const std::string& row, const std::string& reason)> notice);
// How many times a runner failed a row so far.
int RunnerFailureCount();

// Ends every runner process (and what it started) and waits for them.
void EndRunners();

// Ends the runners and takes every added row away again (the eighty stay).
void RemoveRunnerRows();
