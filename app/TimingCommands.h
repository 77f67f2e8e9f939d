#pragma once
// The timing commands without a window, for scripts that need figures they
// can trust on a noisy machine:
//   --bench   every matching row timed in interleaved runs, each run the
//             benchmark value and, right after it, the steadier figure; per
//             row the median, least, largest and run spread of both;
//   --compare two rows in paired rounds on the steadier figure until the
//             interval is as narrow as asked: the ratio B / A, its 95 %
//             interval and a verdict.
// Every steadier figure spends the same wall time, the budget.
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
#include <utility>
#include <vector>

#include "benchmark/StableFigure.h"
#include "report/Export.h"
#include "validation/ValidationVerdict.h"

// The export files a command was asked for; empty: none.
struct ExportTargets {
  std::string Json;
  std::string Csv;
  bool Counts = false;  // --counts: the CSV export gets NAME-counts.csv too
  bool Any() const { return !Json.empty() || !Csv.empty(); }
};

// A number with `decimals` decimals and a '.' whatever the locale says.
std::string PlainFixed(double value, int decimals);

// What one row's runs measured, one entry per run in each list.
struct BenchRowSample {
  std::vector<double> Values, Stables;
  std::vector<std::optional<double>> StableErrors;  // percent; unset where a figure could not tell
  std::vector<bool> Settled;
  std::vector<double> NsPerCall;
};

// The runs of --bench as that sample.
BenchRowSample BenchSampleOf(const std::vector<ExportRun>& runs);

// The steadier figures of one candidate's runs (or of its figures in a
// comparison) as the export and the lines keep them: each taken by
// `method`, or, when none is given, by the one whose figures scatter least
// over these runs (SteadiestFigureMethod), its name in FigureMethod. Each
// run's StableErrorPercent is a 95 % half-width that holds across runs, not
// only within one: the larger of the figure's own (how far it rises without
// its best stretch of time) and of how far one more figure would lie from
// these by their scatter (FigureHalfWidthPercent), since a figure's
// stretches share the machine's state of those seconds and cannot show how
// it moves between figures.
std::vector<ExportRun> StableExportRuns(const std::vector<StableFigure>& figures,
                                        std::optional<FigureMethod> method = std::nullopt);

// From this uncertainty of a row's line on, standard error says what the
// user can do about it.
constexpr double AdviseAbovePercent = 2;
// That advice, once for all such rows (name and the line's stable_err_pct),
// or empty when none is above AdviseAbovePercent.
std::string UncertainFiguresAdvice(const std::vector<std::pair<std::string, double>>& rows);

// The line's stable_err_pct: the median of the runs' known uncertainties.
std::optional<double> LineUncertainty(const BenchRowSample& sample);

// The columns of --bench, tab-separated, and one candidate's line from its
// runs' figures; with no figures (the candidate failed) every column after
// the alignment is empty. stable_err_pct is the median of the runs' known
// uncertainties (empty when none is known), settled "yes" when every run's
// figure settled, else "no", ns_per_call the median of the runs'.
// times_best, always the column after ns_per_call: the row's stable_median
// over the least stable_median of the run (BestStableMedian), two decimals;
// empty without figures. With counts (--bench --counts) both end in one more
// column, instr_per_call (CountsColumn: the row's mean instructions per call,
// empty when it could not be counted).
std::string BenchHeaderLine(bool counted = false);
std::string BenchResultLine(const std::string& name, const std::string& alignmentDigit, const BenchRowSample& sample,
                            std::optional<double> bestStableMedian = std::nullopt);
std::optional<double> BestStableMedian(const std::vector<BenchRowSample>& samples);
std::optional<double> TimesBest(const BenchRowSample& sample, std::optional<double> bestStableMedian);
std::string CountsColumn(const RowCounts* counts);
// The columns of --compare and its one line; without a comparison (a
// candidate failed) the columns after the names are empty.
std::string CompareHeaderLine();
std::string CompareResultLine(const std::string& a, const std::string& b, const ExportComparison* comparison);
// The verdict with the rounds it took: "... in 6 rounds", or, when the most
// rounds ended it, "... in 30 rounds, the most (± 1 % not reached)".
std::string CompareVerdictText(const std::string& verdict, int rounds, bool precisionReached, double precisionPercent);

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

// `counts` (--bench --counts): the rows are also counted (CountRows,
// counts/CountMethod.h) after they are timed, the lines get instr_per_call,
// the export the counts, and a row whose steadier figure is below what its
// instructions allow is named on `progress` (counts/CrossCheck.h).
// The rows are indices as RowsMatching gives them; `runs` at least 2,
// `mostRounds` at least LeastPairedRounds, `precision` in percent above 0.
// Each steadier figure spends `budget`. `validate` false (--no-validate)
// times the rows without validating them, and says so once on `progress`.
// The return value is the exit code: 0 when all was timed (and exported), 1
// when a candidate failed or an export could not be written, 130
// (ExitInterrupted) when a signal stopped the run. A figure that stayed
// unsettled is said on `progress` with its row, and does not change the exit
// code.
// `againstBest` (--against-best) first picks the fastest built-in row of
// this machine by a short pass (BestBuiltInRow) and times it beside the rows,
// first unless it is among them.
int RunBenchCommand(const std::vector<int>& rows, int runs, const StableBudget& budget, const ExportTargets& exports,
                    std::FILE* out, std::FILE* progress, bool validate = true, bool counts = false,
                    bool againstBest = false);
// The fastest built-in row here: one benchmark value of the first copy of
// each algorithm, then of the four copies of the fastest; said on
// `progress`. Nothing when no built-in row could be timed. Raises
// EInterrupted on Ctrl-C.
std::optional<int> BestBuiltInRow(int64_t frequency, std::FILE* progress);
int RunCompareCommand(int rowA, int rowB, int mostRounds, double precision, const StableBudget& budget,
                      const ExportTargets& exports, std::FILE* out, std::FILE* progress, bool validate = true);
