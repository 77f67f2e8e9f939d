#pragma once
// The timing commands without a window, for scripts that need figures they
// can trust on a noisy machine:
//   --bench   every matching row timed in interleaved runs, each run the
//             benchmark value and, right after it, the steadier figure; per
//             row the median, least, largest and run spread of both;
//   --compare two rows in paired rounds on the steadier figure: the ratio
//             B / A, its 95 % interval and a verdict.
// Before a row is timed it is validated: the fourteen tests, then its
// results on the benchmark strings with both characters the timing seeks
// ('T' and 'X') against the plain reference scan. A row that fails is not
// timed: standard error says "charpos: NAME Failed validation: why", its line
// keeps the name and alignment with the figures empty, and the exit code is
// 1. Ctrl-C or SIGTERM stops the run at the next string or measurement: the
// runs finished so far are printed and exported (marked interrupted), and the
// exit code is 130.
// Both run the calling thread at the highest priority it can get (saying
// once when that is less than asked for), print
// tab-separated lines on standard output and progress on standard error, and
// can export everything they measured (--json, --csv).
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "report/Export.h"
#include "validation/ValidationVerdict.h"

constexpr int DefaultBenchRuns = 5;
constexpr int DefaultCompareRounds = 8;

// The export files a command was asked for; empty: none.
struct ExportTargets {
  std::string Json;
  std::string Csv;
  bool Any() const { return !Json.empty() || !Csv.empty(); }
};

// A number with `decimals` decimals and a '.' whatever the locale says.
std::string PlainFixed(double value, int decimals);

// The columns of --bench, tab-separated, and one candidate's line from its
// runs' figures; with no figures (the candidate failed) every column after
// the alignment is empty.
std::string BenchHeaderLine();
std::string BenchResultLine(const std::string& name, const std::string& alignmentDigit,
                            const std::vector<double>& values, const std::vector<double>& stables);
// The columns of --compare and its one line; without a comparison (a
// candidate failed) the columns after the names are empty.
std::string CompareHeaderLine();
std::string CompareResultLine(const std::string& a, const std::string& b, const ExportComparison* comparison);

// The processor identification, its measured clock and the tool's version,
// into the document (the clock is left out when it cannot be measured).
void DescribeMachine(ExportDocument& document);

// Writes the document to every target; a file that cannot be written is
// said on `err` with its name. False when any could not be written.
bool WriteExports(const ExportDocument& document, const ExportTargets& targets, std::FILE* err);

// The export's record of why a row failed its validation, and of a wrong
// result on the benchmark strings.
ExportFailure ExportFailureOf(const ValidationVerdict& verdict);
ExportFailure ExportFailureOf(const ProbeMismatch& mismatch);

// The validation a row gets before it is timed (see above), with the row
// made current. Needs the benchmark strings. A fault inside the candidate is
// a failed verdict with the fault's message.
ValidationVerdict ValidateBeforeTiming(int row);

// The rows are indices as RowsMatching gives them; `runs` and `rounds` at
// least 2; `validate` false (--no-validate) times the rows without
// validating them, and says so once on `progress`. The return value is the
// exit code: 0 when all was timed (and exported), 1 when a candidate failed
// or an export could not be written, 130 (ExitInterrupted) when a signal
// stopped the run.
int RunBenchCommand(const std::vector<int>& rows, int runs, const ExportTargets& exports, std::FILE* out,
                    std::FILE* progress, bool validate = true);
int RunCompareCommand(int rowA, int rowB, int rounds, const ExportTargets& exports, std::FILE* out,
                      std::FILE* progress, bool validate = true);
