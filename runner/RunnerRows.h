#pragma once
// The rows whose routines run in runner processes, and the place where the
// timing and validation of such a row run (RunnerRowPlace), which the
// commands hand down with the row (app/RowPlace.h). Every row has a runner of its own (which loads the
// row's file), kept for the row's later requests while it serves well; a
// runner that fails a row, or sees its routine fault, is ended, and the
// row's next request gets a new one. A file whose
// initialisation crashes, ends the process or does not finish within 10 s
// keeps its rows, and each of them fails with that reason.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "benchmark/RowTiming.h"
#include "validation/RowValidation.h"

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

// The runner rows' timing and validation: each request goes to the row's
// runner process, which runs the very code of this process's place on the
// row there (InProcessTiming, InProcessValidation). A row that has no
// runner (a built-in one) raises EFailure naming it.
class RunnerPlace final : public TimingPlace, public ValidationPlace {
 public:
  TimingResult Time(const RowUnderTest& row, int64_t frequency, const StringTimedHandler& onStringTimed) const override;
  StableFigure Stable(const RowUnderTest& row, int64_t frequency, const StableBudget& budget,
                      const std::vector<int>& helpers) const override;
  ValidationOutcome Validate(const RowUnderTest& row) const override;
  StrictCheckResult Check(const RowUnderTest& row) const override;
  // The runner checks on its own benchmark strings, the same as the tool's.
  std::optional<ProbeMismatch> WrongOnBenchmarkStrings(
      const RowUnderTest& row, const std::vector<CountedString>& benchmarkStrings) const override;
};
const RunnerPlace& RunnerRowPlace();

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
