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
// The measuring is app/TimingRuns.h; everything here is made from its
// records: a figure goes from the timing run into the export as the number
// it was, and only the lines print it.
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/TimingRuns.h"
#include "benchmark/StableExport.h"
#include "benchmark/StableFigure.h"
#include "report/Export.h"
#include "report/ExportAssembly.h"
#include "validation/ValidationVerdict.h"
#include "validation/VerdictExport.h"

// What one row's runs measured, one entry per run in each list.
struct BenchRowSample {
  std::vector<double> Values, Stables;
  std::vector<std::optional<double>> StableErrors;  // percent; unset where a figure could not tell
  std::vector<bool> Settled;
  std::vector<double> NsPerCall;
};

// The runs of --bench as that sample.
BenchRowSample BenchSampleOf(const std::vector<ExportRun>& runs);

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

// A row's runs as the export keeps them: each run's benchmark value as
// measured (never rounded) with its points, beside its steadier figure as
// StableExportRuns takes it when every run has one (-B's have none).
std::vector<ExportRun> ExportRunsOf(const std::vector<MeasuredRun>& runs);
// A row's record as the export's candidate: its runs, its verdict when it
// was validated, its failure when it failed validation or returned a wrong
// result on the benchmark strings. --bench and -B both make theirs so.
ExportCandidate BenchExportCandidate(const BenchRow& row);
// The document --bench exports, from its record: the candidates and their
// times_best. The lines, the counts and the machine are added by the command.
ExportDocument BenchExportDocument(const BenchResult& result);
// Each row's sample for its line: the runs of its candidate in `document`,
// none for a row that failed.
std::vector<BenchRowSample> BenchSamples(const BenchResult& result, const ExportDocument& document);
// --bench's standard output, header first, the counts column from the
// document's counts when `counted`.
std::vector<std::string> BenchLines(const BenchResult& result, const ExportDocument& document, bool counted);
// The comparison of the finished rounds, or nothing when a row failed or
// fewer than two rounds stand after an interruption; the verdict with the
// rounds it took. Raises as ComparePaired does.
std::optional<ExportComparison> ComparisonOf(const CompareResult& result);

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
int RunCompareCommand(int rowA, int rowB, int mostRounds, double precision, const StableBudget& budget,
                      const ExportTargets& exports, std::FILE* out, std::FILE* progress, bool validate = true);
