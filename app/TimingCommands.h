#pragma once
// The timing commands without a window, for scripts that need figures they
// can trust on a noisy machine:
//   --bench   every matching row timed in interleaved runs, each run the
//             benchmark value and, right after it, the steadier figure; per
//             row the median, least, largest and run spread of both;
//   --compare two rows in paired rounds on the steadier figure: the ratio
//             B / A, its 95 % interval and a verdict.
// Both run the calling thread at the highest priority it can get (saying
// once when that is less than asked for), print
// tab-separated lines on standard output and progress on standard error, and
// can export everything they measured (--json, --csv).
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "report/Export.h"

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

// The rows are indices as RowsMatching gives them; `runs` and `rounds` at
// least 2. The return value is the exit code: 0 when all was timed (and
// exported), 1 when a candidate failed or an export could not be written.
int RunBenchCommand(const std::vector<int>& rows, int runs, const ExportTargets& exports, std::FILE* out,
                    std::FILE* progress);
int RunCompareCommand(int rowA, int rowB, int rounds, const ExportTargets& exports, std::FILE* out,
                      std::FILE* progress);
