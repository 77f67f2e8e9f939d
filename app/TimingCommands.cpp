/*
 * Carries out the --bench and --compare commands: measures, prints a tab-separated table on one
 * stream and progress and notices on another, and writes the exports asked for. RunBench and
 * RunCompare do the measuring and report each step to a ProgressLines observer. Their result is
 * turned into an ExportDocument, and the bench table is worked out from that document's runs, so
 * the candidates must be in it before samples, best median or lines are made. Rows, candidates and
 * samples are matched by index, so their order must stay the same throughout. Counts go in after
 * the timing but before the lines and the exports that show them.
 */
#include "app/TimingCommands.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <optional>
#include <utility>

#include "app/RunProgress.h"
#include "benchmark/RepeatedTiming.h"
#include "benchmark/Statistics.h"
#include "candidates/CandidateRegistry.h"
#include "counts/CountMethod.h"
#include "counts/CrossCheck.h"
#include "platform/Interrupt.h"
#include "report/NumberText.h"
#include "sysinfo/SystemDescription.h"

namespace {

// A tab or line break inside a message would split the line for a script.
std::string OneLine(std::string text) {
  // Each character is replaced by one space, so the length stays the same and a "\r\n" becomes two
  // spaces.
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return text;
}

// Flushed line by line, so that progress shows at once even when the stream is buffered into a
// file or pipe.
void PrintLine(std::FILE* file, const std::string& line) {
  std::fprintf(file, "%s\n", line.c_str());
  std::fflush(file);
}

// The run comes in counted from 0: run 0 of 5 reads "1 of 5". Callers handle a negative run, which
// means the warm-up, before they come here.
std::string RunText(int run, int runs) { return std::to_string(run + 1) + " of " + std::to_string(runs); }

// The steadier figure of a progress line: "59.27 (\u00b1 0.4 %)", with
// ", unsettled" when it did not settle.
std::string StableText(const StableFigure& f) {
  // A figure without an error estimate shows "?" in its place. The bracket stays open here,
  // because the next line closes it with or without the unsettled note.
  std::string text = FixedText(f.Total, 2) + " (\u00b1 " + (f.ErrorPercent ? FixedText(*f.ErrorPercent, 1) : std::string("?")) + " %";
  return text + (f.Settled ? ")" : ", unsettled)");
}

// The shortest text of a number: "1", "0.25".
std::string ShortestText(double value) {
  char text[64];
  // to_chars writes no terminating zero, so the string is built from the start and the end pointer
  // it returns. 64 characters are ample for the shortest form of a double.
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void SayInterrupted(std::FILE* progress, int done, int total, const char* unit) {
  PrintLine(progress, "charpos: interrupted after " + std::to_string(done) + " of " + std::to_string(total) + " " + unit);
}

// The progress lines of --bench and --compare on standard error, one per
// step as the measuring tells it.
class ProgressLines : public TimingObserver {
 public:
  // The stream is borrowed: it must outlive this object and is not closed here.
  explicit ProgressLines(std::FILE* progress) : progress_(progress) {}

  void PriorityShort(const std::string& warning) override { Say("charpos: " + warning); }
  void CounterUnreadable(const std::string& message) override { Say("charpos: " + message); }
  void NotValidated() override {
    Say("charpos: --no-validate: the candidates are timed without being validated first");
  }
  void RowValidated(const std::string& name, const ValidationVerdict& verdict) override {
    // A row that passes is not mentioned; only failures give a line.
    if (!verdict.Passed) Say("charpos: " + name + " Failed validation: " + OneLine(DescribeVerdict(verdict)));
  }

  void BestRowSought() override {
    Say("charpos: --against-best: a short pass over the built-in rows for the fastest on this machine");
  }
  void NoBuiltInRowTimed() override { Say("charpos: --against-best: no built-in row could be timed"); }
  void BestRowFound(int row) override {
    Say("charpos: --against-best: the best built-in row here is " + CandidateRowAt(row).Name +
        "; it is timed beside the rows given");
  }

  void BenchStarts(int candidates, int runs, const StableBudget& budget) override {
    // The upper time is the budget multiplied out: 0.5 s with at most 4 budgets reads "0.5 s per
    // run (up to 2.0 s while unsettled)".
    Say("charpos: timing " + std::to_string(candidates) + (candidates == 1 ? " candidate, " : " candidates, ") +
        std::to_string(runs) + " runs each, after one warm-up run each; the steadier figure " +
        FixedText(budget.Seconds, 1) + " s per run (up to " + FixedText(budget.Seconds * budget.MostBudgets, 1) +
        " s while unsettled)");
  }
  void BenchRunsStart(int total) override { lines_.Start(total, RunProgress::Clock::now()); }
  void BenchRowFailed(const BenchRow& row, const RowTimingFailure& failure, int runs) override {
    // A negative run marks a failure in the warm-up, before any counted run.
    const std::string when =
        failure.Run < 0 ? "in its warm-up run" : "in run " + RunText(failure.Run, runs) + " (its further runs are left out)";
    Say("charpos: " + row.Name + " failed " + when + ": " + OneLine(failure.Message));
    // The failed run and those after it will give no line, so they leave the planned total: a
    // failure in run index 2 of 5 drops 3. Without this the progress would wait for runs that
    // never come.
    if (failure.Run >= 0) lines_.Drop(runs - failure.Run);
  }
  void BenchRunMeasured(const BenchRow& row, int run, int runs) override {
    // The run must already have been added to the row when this is called, since its figures are
    // read from the end of the list.
    const MeasuredRun& measured = row.Runs.back();
    // done_ counts the measured runs of all rows together, while run counts within this row only.
    // A failed run does not advance it.
    Say(lines_.Line(done_++, row.Name,
                    "run " + RunText(run, runs) + ": value " + FixedText(measured.Value, 2) + ", stable " +
                        (measured.Stable ? StableText(*measured.Stable) : std::string("?")),
                    RunProgress::Clock::now()));
  }

  void CompareStarts(const CompareResult& result, const StableBudget& budget) override {
    Say("charpos: comparing " + result.B.Name + " (B) with " + result.A.Name +
        " (A) until the 95 % interval is within \u00b1 " + ShortestText(result.Precision) + " % of the ratio (at least " +
        std::to_string(LeastPairedRounds) + ", at most " + std::to_string(result.MostRounds) +
        " rounds of four figures, " + FixedText(budget.Seconds, 1) + " s each), after one short warm-up figure each");
  }
  // Starts from the most rounds allowed; each measured round then replaces that plan with a
  // likelier number.
  void CompareRoundsStart(int mostRounds) override { lines_.Start(mostRounds, RunProgress::Clock::now()); }
  void CompareRoundMeasured(const CompareResult& result, int round) override {
    const PairedRound& r = result.Rounds.back();
    std::string sequence;
    // Spells out the order in which the two sides were timed: flags false, true, true, false give
    // "A B B A".
    for (bool isB : PairedRoundOrder(round)) sequence += sequence.empty() ? (isB ? "B" : "A") : (isB ? " B" : " A");
    std::string detail =
        sequence + ": A " + FixedText(r.A, 2) + ", B " + FixedText(r.B, 2) + ", B/A " + FixedText(r.B / r.A, 4);
    // A single round has no scatter to take an interval from, so the width is neither worked out
    // nor printed before the second round, and the plan below is given 0 for it.
    const bool twoOrMore = result.Rounds.size() >= 2;
    const double width = twoOrMore ? HalfWidthPercent(ComparePaired(result.Rounds)) : 0;
    if (twoOrMore) detail += ", \u00b1 " + FixedText(width, 1) + " %";
    // The time left from the rounds so far, over the rounds the width says
    // are still needed, not over the most rounds.
    lines_.Plan(LikelyPairedRounds(round + 1, width, result.Precision, result.MostRounds));
    // The new plan is set before this line is made, so that the line can already use it. The round
    // index itself serves as the number done before this one, so done_ is not needed here.
    Say(lines_.Line(round, "round", detail, RunProgress::Clock::now()));
  }
  void CompareFigureFailed(const CompareResult& result) override {
    // Called only with TimingFailure set, as it is read without a test. Its B flag tells which
    // side failed, and a negative round means the warm-up.
    const CompareResult::Failure& f = *result.TimingFailure;
    const std::string when = f.Round < 0 ? "in its warm-up" : "in round " + RunText(f.Round, result.MostRounds);
    Say("charpos: " + (f.B ? result.B.Name : result.A.Name) + " failed " + when + ": " + OneLine(f.Message));
  }

 private:
  void Say(const std::string& line) const { PrintLine(progress_, line); }

  std::FILE* progress_;
  RunProgress lines_;
  // Runs measured so far over all rows of --bench; --compare does not use it.
  int done_ = 0;
};

// The verdict and failure of a row validated before it was timed.
void PutVerdict(ExportCandidate& candidate, const std::optional<ValidationVerdict>& verdict) {
  // A row that was not validated keeps an empty verdict, which sets it apart from one that passed.
  if (!verdict) return;
  candidate.Verdict = verdict->Passed ? "Passed" : "Failed";
  if (!verdict->Passed) candidate.Failure = ExportFailureOf(*verdict);
}

// Each row whose steadier figure stayed unsettled in some runs: it is still
// the least the machine allowed, but no stretch of time confirmed it, and
// the user should know which rows.
std::vector<std::string> UnsettledNotices(const BenchResult& result) {
  std::vector<std::string> notices;
  for (const BenchRow& row : result.Rows) {
    // A run without a steadier figure is not counted as unsettled.
    const auto unsettled = std::count_if(row.Runs.begin(), row.Runs.end(),
                                         [](const MeasuredRun& r) { return r.Stable && !r.Stable->Settled; });
    // A failed row is left out, as its failure has been reported already.
    if (!row.Failed() && unsettled > 0)
      notices.push_back("charpos: " + row.Name + ": the steadier figure stayed unsettled in " + std::to_string(unsettled) +
                        " of " + std::to_string(row.Runs.size()) +
                        " runs (the machine was busy nearly throughout; its figures may be high; a longer "
                        "--budget or fewer other programs running would settle them)");
  }
  return notices;
}

// The counts beside the figures: a row that could not be counted is said and
// fails the command; a row whose time per call is below what its
// instructions take at the measured clock gets its flag in the export and is
// said. The document's counts are in the order of its candidates.
bool CheckCounts(ExportDocument& document, const std::vector<BenchRowSample>& samples, std::FILE* progress) {
  // A row without counts does not end the loop, so that every such row is named before the command
  // fails.
  bool allCounted = true;
  // From Hz to MHz: 3.6e9 becomes 3600. It is taken once, so all rows are judged by the same
  // clock.
  const double clockMHz = CpuClockHz() / 1e6;
  // The counts may be fewer than the candidates, so both ends are checked. The samples are read by
  // the same index and must hold one entry for each candidate, an empty one for a failed row.
  for (size_t i = 0; i < document.Candidates.size() && i < document.Counts.size(); ++i) {
    const std::string& name = document.Candidates[i].Name;
    // A pointer into the document, since the flag set below has to reach the exports. This check
    // must therefore run before they are written.
    RowCounts* c = &document.Counts[i];
    if (!c->Counted()) {
      PrintLine(progress, "charpos: " + name + " not counted: " + OneLine(c->Reason));
      allCounted = false;
      continue;
    }
    // Without a time per call there is nothing to hold the counts against; the row still passes as
    // counted.
    if (samples[i].NsPerCall.empty()) continue;
    // The median time is set against the count. For example, 300 instructions in 10 ns at 3000 MHz
    // would mean 10 instructions in each clock cycle, as 10 ns are 30 cycles.
    const double ns = Median(samples[i].NsPerCall);
    const double perCall = InstructionsPerCall(*c);
    c->Flag = FigureBelowInstructions(perCall, ns, clockMHz);
    // A flag is only said and exported; it does not change the result returned, which depends on
    // missing counts alone.
    if (!c->Flag.empty())
      PrintLine(progress, "charpos: " + name + ": " + c->Flag + " (" + FixedText(perCall, 1) +
                              " instructions per call in " + FixedText(ns, 3) + " ns; at " + FixedText(clockMHz, 0) +
                              " MHz they take at least " + FixedText(LeastNanosecondsPerCall(perCall, clockMHz), 3) +
                              " ns)");
  }
  return allCounted;
}

}  // namespace

// Gives one sentence for all uncertain rows together, or an empty string when there is none, which
// the caller takes as nothing to print.
std::string UncertainFiguresAdvice(const std::vector<std::pair<std::string, double>>& rows) {
  std::string which;
  int count = 0;
  for (const auto& [name, percent] : rows) {
    // The limit itself is still accepted: only a figure strictly above it is named. Written as a
    // negation, the test also passes over a NaN.
    if (!(percent > AdviseAbovePercent)) continue;
    // The count is raised after it is tested, so the first name gets no comma before it.
    which += (count++ ? ", " : "") + name + " \u00b1 " + FixedText(percent, 1) + " %";
  }
  if (count == 0) return {};
  return "charpos: the steadier figure stays uncertain by more than \u00b1 " + FixedText(AdviseAbovePercent, 0) +
         " % for " + (count == 1 ? std::string("one row") : std::to_string(count) + " rows") + " (" + which +
         "): the machine's speed moved between runs. A longer --budget, fewer other programs running, or "
         "--compare A B instead of two --bench figures gives a surer answer";
}

// The median of the errors the runs do have: 0.4, 0.6 and 2.0 give 0.6, so one disturbed run does
// not set the figure. Runs without an error are left out, not taken as 0; with none at all there
// is no uncertainty to show.
std::optional<double> LineUncertainty(const BenchRowSample& sample) {
  std::vector<double> errors;
  for (const std::optional<double>& e : sample.StableErrors)
    if (e) errors.push_back(*e);
  if (errors.empty()) return std::nullopt;
  return Median(errors);
}

BenchRowSample BenchSampleOf(const std::vector<ExportRun>& runs) {
  BenchRowSample sample;
  for (const ExportRun& r : runs) {
    // A run lacking either figure is skipped whole, which keeps Values, Stables, StableErrors and
    // Settled the same length and in step.
    if (!r.Value || !r.Stable) continue;
    sample.Values.push_back(*r.Value);
    sample.Stables.push_back(*r.Stable);
    sample.StableErrors.push_back(r.StableErrorPercent);
    // A run that does not say whether it settled counts as unsettled.
    sample.Settled.push_back(r.Settled.value_or(false));
    // May be left out for single runs, so NsPerCall can be shorter than the other lists and must
    // not be matched to them by index.
    if (r.NsPerCall) sample.NsPerCall.push_back(*r.NsPerCall);
  }
  return sample;
}

std::string BenchHeaderLine(bool counted) {
  // Fifteen columns, or sixteen with counts. BenchResultLine must fill them in this order, and its
  // line for a row without figures must have as many tabs.
  return std::string("name\talignment\tvalue_median\tvalue_min\tvalue_max\tvalue_spread_pct\t"
                     "stable_median\tstable_min\tstable_max\tstable_spread_pct\truns\tstable_err_pct\tsettled\tns_per_call\t"
                     "times_best") +
         (counted ? "\tinstr_per_call" : "");
}

// A null pointer or a row that could not be counted gives an empty column, so the line keeps its
// width.
std::string CountsColumn(const RowCounts* counts) {
  return counts && counts->Counted() ? FixedText(InstructionsPerCall(*counts), 2) : std::string();
}

// The median as a double: the x87 unit may hand it back with more bits
// than a double holds, which would make the best row's own ratio differ
// from 1 in its last digits.
double StableMedianOf(const BenchRowSample& sample) {
  // The volatile variable forces the value through memory as a 64-bit double. The best median and
  // the ratios both come from here, so both are rounded alike and the best row divides to exactly
  // 1.
  const volatile double median = Median(sample.Stables);
  return median;
}

std::optional<double> TimesBest(const BenchRowSample& sample, std::optional<double> bestStableMedian) {
  // A best median of zero or below gives no ratio, which also keeps the division from a zero
  // divisor.
  if (sample.Stables.empty() || !bestStableMedian || !(*bestStableMedian > 0)) return std::nullopt;
  // With a best median of 59.27, a row at 118.54 gets 2.
  return StableMedianOf(sample) / *bestStableMedian;
}

// Rows without steadier figures take no part. If no row has one, the result is empty and no row
// gets a ratio.
std::optional<double> BestStableMedian(const std::vector<BenchRowSample>& samples) {
  std::optional<double> best;
  for (const BenchRowSample& sample : samples)
    if (!sample.Stables.empty() && (!best || StableMedianOf(sample) < *best)) best = StableMedianOf(sample);
  return best;
}

std::string BenchResultLine(const std::string& name, const std::string& alignmentDigit, const BenchRowSample& sample,
                            std::optional<double> bestStableMedian) {
  std::string line = name + "\t" + alignmentDigit;
  // The name, the alignment and 13 tabs make the same 15 columns, all figures empty, so a script
  // can still split the line by position.
  if (sample.Values.empty() || sample.Stables.empty()) return line + std::string(13, '\t');
  // The outer loop takes the values before the steadier figures and the inner one median, least,
  // greatest and spread: eight columns in the order of the header.
  for (const std::vector<double>* figures : {&sample.Values, &sample.Stables})
    for (const double figure : {Median(*figures), Minimum(*figures), Maximum(*figures), RunSpreadPercent(*figures)})
      line.append(1, '\t').append(FixedText(figure, 2));
  line.append(1, '\t').append(std::to_string(sample.Values.size()));
  const std::optional<double> error = LineUncertainty(sample);
  const std::vector<double>& ns = sample.NsPerCall;
  line.append(1, '\t').append(error ? FixedText(*error, 2) : "");
  // all_of is true for an empty list, so emptiness is tested first; one unsettled run is enough
  // for "no".
  const bool settled = !sample.Settled.empty() && std::all_of(sample.Settled.begin(), sample.Settled.end(), [](bool b) { return b; });
  line.append(1, '\t').append(settled ? "yes" : "no");
  line.append(1, '\t').append(ns.empty() ? "" : FixedText(Median(ns), 3));
  const std::optional<double> timesBest = TimesBest(sample, bestStableMedian);
  return line.append(1, '\t').append(timesBest ? FixedText(*timesBest, 2) : "");
}

std::string CompareHeaderLine() { return "a\tb\tratio\tci_low\tci_high\tverdict\trounds"; }

std::string CompareResultLine(const std::string& a, const std::string& b, const ExportComparison* comparison) {
  // Five tabs after the two names keep the seven columns of the header when there is no comparison
  // to show.
  if (!comparison) return a + "\t" + b + std::string(5, '\t');
  return a + "\t" + b + "\t" + FixedText(comparison->Ratio, 4) + "\t" + FixedText(comparison->CiLow, 4) + "\t" +
         FixedText(comparison->CiHigh, 4) + "\t" + comparison->Verdict + "\t" + std::to_string(comparison->Rounds);
}

// When the precision was missed, the text says that the rounds ran out: 40 rounds at 0.25 end in
// "in 40 rounds, the most (± 0.25 % not reached)".
std::string CompareVerdictText(const std::string& verdict, int rounds, bool precisionReached, double precisionPercent) {
  const std::string text = verdict + " in " + std::to_string(rounds) + (rounds == 1 ? " round" : " rounds");
  if (precisionReached) return text;
  return text + ", the most (\u00b1 " + ShortestText(precisionPercent) + " % not reached)";
}

std::vector<ExportRun> ExportRunsOf(const std::vector<MeasuredRun>& runs) {
  std::vector<StableFigure> stables;
  for (const MeasuredRun& r : runs)
    if (r.Stable) stables.push_back(*r.Stable);
  // The steadier figures are converted as one list and matched to the runs by index, so this is
  // done only when every run has one. A single gap would shift the later figures to the wrong
  // runs; in that case all runs go out with their values alone.
  std::vector<ExportRun> exported = stables.size() == runs.size() ? StableExportRuns(stables) : std::vector<ExportRun>(runs.size());
  for (size_t r = 0; r < runs.size(); ++r) {
    exported[r].Value = runs[r].Value;
    exported[r].ValuePoints = runs[r].ValuePoints;
  }
  return exported;
}

ExportCandidate BenchExportCandidate(const BenchRow& row) {
  ExportCandidate candidate{row.Name, row.AlignmentDigit, ExportRunsOf(row.Runs), {}, std::nullopt};
  PutVerdict(candidate, row.Verdict);
  // Set after the verdict, so that this failure replaces one from the validation; the verdict text
  // itself stays.
  if (row.WrongOnStrings) candidate.Failure = ExportFailureOf(*row.WrongOnStrings);
  return candidate;
}

// Needs the document's candidates filled in the order of the rows. A failed row gets an empty
// sample, so runs finished before its failure can neither appear in the table nor become the best
// median.
std::vector<BenchRowSample> BenchSamples(const BenchResult& result, const ExportDocument& document) {
  std::vector<BenchRowSample> samples;
  for (size_t i = 0; i < result.Rows.size(); ++i)
    samples.push_back(result.Rows[i].Failed() ? BenchRowSample{} : BenchSampleOf(document.Candidates[i].Runs));
  return samples;
}

ExportDocument BenchExportDocument(const BenchResult& result) {
  ExportDocument document;
  document.Command = "bench";
  document.Interrupted = result.Interrupted;
  for (const BenchRow& row : result.Rows) document.Candidates.push_back(BenchExportCandidate(row));
  const std::vector<BenchRowSample> samples = BenchSamples(result, document);
  const std::optional<double> best = BestStableMedian(samples);
  // A row without a ratio gets no entry at all, rather than a zero.
  for (size_t i = 0; i < samples.size(); ++i)
    if (const std::optional<double> times = TimesBest(samples[i], best)) document.TimesBest[result.Rows[i].Name] = *times;
  return document;
}

// Works the samples and the best median out again from the document, in the same way as the
// exported ratios, so the printed and exported figures agree.
std::vector<std::string> BenchLines(const BenchResult& result, const ExportDocument& document, bool counted) {
  std::vector<std::string> lines{BenchHeaderLine(counted)};
  const std::vector<BenchRowSample> samples = BenchSamples(result, document);
  const std::optional<double> best = BestStableMedian(samples);
  for (size_t i = 0; i < result.Rows.size(); ++i) {
    const BenchRow& row = result.Rows[i];
    std::string line = BenchResultLine(row.Name, row.AlignmentDigit, samples[i], best);
    // Counts are looked up by name here, so a row that has none gets an empty column.
    if (counted) line += "\t" + CountsColumn(CountsNamed(document.Counts, row.Name));
    lines.push_back(std::move(line));
  }
  return lines;
}

std::optional<ExportComparison> ComparisonOf(const CompareResult& result) {
  // An interrupted comparison still has its verdict when two rounds or more
  // were finished; the rounds column says on how many it rests.
  if (result.FailedValidation || result.TimingFailure || (result.Interrupted && result.Rounds.size() < 2))
    return std::nullopt;
  // The interval is worked out anew from all rounds finished, not taken from the progress lines.
  const PairedComparison c = ComparePaired(result.Rounds);
  // An interrupted comparison gets its own wording, because the usual text would say that the most
  // rounds had been used up.
  const std::string verdict = result.Interrupted
                                  ? c.Verdict + " in " + std::to_string(c.Rounds) + " rounds, interrupted"
                                  : CompareVerdictText(c.Verdict, c.Rounds, result.PrecisionReached, result.Precision);
  return ExportComparison{result.A.Name, result.B.Name, c.Ratio, c.CiLow, c.CiHigh, verdict, c.Rounds};
}

int RunBenchCommand(const std::vector<int>& rows, int runs, const StableBudget& budget, const ExportTargets& exports,
                    std::FILE* out, std::FILE* progress, bool validate, bool counts, bool againstBest) {
  // Declared first, so that it is in force for the measuring, the counting and the writing, and
  // ends last.
  const InterruptScope interrupts;
  ProgressLines progressLines(progress);
  const BenchResult result = RunBench(rows, {runs, budget, validate, againstBest}, progressLines);
  // Nothing was measured, so no table and no export is made, and the exit code tells an
  // interruption from a failure.
  if (!result.Measured) {
    if (!result.Interrupted) return ExitFailure;
    SayInterrupted(progress, result.RunsDone, result.RunsPlanned, "runs");
    return ExitInterrupted;
  }

  ExportDocument document = BenchExportDocument(result);
  // The counts do not depend on the machine's speed: they are made after the
  // timing, so that the emulator's work cannot disturb a figure.
  if (counts && !result.Interrupted) {
    // Taken from the result and not from the rows asked for, since --against-best can add one. The
    // order is that of the candidates, on which CheckCounts relies.
    std::vector<int> timedRows;
    for (const BenchRow& row : result.Rows) timedRows.push_back(row.Index);
    CountOutcome counted = CountRows(timedRows, progress);
    document.Counts = std::move(counted.Rows);
    document.CountMethod = counted.Method;
  }
  // Made after the counts are in the document. When an interruption kept the counting from
  // running, the column is still there but empty, as the header promises it.
  document.Lines = BenchLines(result, document, counts);
  for (const std::string& line : document.Lines) std::fprintf(out, "%s\n", line.c_str());
  std::fflush(out);

  const std::vector<BenchRowSample> samples = BenchSamples(result, document);
  for (const std::string& notice : UnsettledNotices(result)) PrintLine(progress, notice);
  std::vector<std::pair<std::string, double>> uncertain;  // each timed row's stable_err_pct
  for (size_t i = 0; i < result.Rows.size(); ++i)
    if (const std::optional<double> e = LineUncertainty(samples[i]); e && !result.Rows[i].Failed())
      uncertain.emplace_back(result.Rows[i].Name, *e);
  if (const std::string advice = UncertainFiguresAdvice(uncertain); !advice.empty()) PrintLine(progress, advice);
  if (result.Interrupted) SayInterrupted(progress, result.RunsDone, result.RunsPlanned, "runs");
  const bool anyFailed = std::any_of(result.Rows.begin(), result.Rows.end(), [](const BenchRow& r) { return r.Failed(); });
  // An interruption outranks a failed row.
  int exitCode = result.Interrupted ? ExitInterrupted : anyFailed ? ExitFailure : ExitSuccess;
  // CheckCounts stands last in the condition because it prints and sets flags: it must not run
  // when no counts were made. The max can only raise the code, so an earlier failure is kept.
  if (counts && !result.Interrupted && !CheckCounts(document, samples, progress)) exitCode = std::max(exitCode, ExitFailure);
  if (exports.Any()) {
    document.Environment = result.Environment;
    DescribeMachine(document);
    // A failed export does not hide an interruption: the exit code then stays ExitInterrupted.
    if (!WriteExports(document, exports, progress) && !result.Interrupted) exitCode = ExitFailure;
  }
  return exitCode;
}

int RunCompareCommand(int rowA, int rowB, int mostRounds, double precision, const StableBudget& budget,
                      const ExportTargets& exports, std::FILE* out, std::FILE* progress, bool validate) {
  const InterruptScope interrupts;
  ProgressLines progressLines(progress);
  const CompareResult result = RunCompare(rowA, rowB, {mostRounds, precision, budget, validate}, progressLines);
  if (!result.Measured) return ExitFailure;

  bool failed = result.FailedValidation || result.TimingFailure;
  std::optional<ExportComparison> comparison;
  // An exception from the arithmetic becomes a failure that is reported, so the table with its
  // empty columns and the exports are still written.
  try {
    comparison = ComparisonOf(result);
  } catch (const std::exception& e) {
    PrintLine(progress, std::string("charpos: the comparison failed: ") + e.what());
    failed = true;
  }

  ExportDocument document;
  document.Command = "compare";
  document.Interrupted = result.Interrupted;
  // A null pointer stands for a missing comparison and gives the line with the two names and empty
  // columns.
  document.Lines = {CompareHeaderLine(), CompareResultLine(result.A.Name, result.B.Name, comparison ? &*comparison : nullptr)};
  for (const std::string& line : document.Lines) std::fprintf(out, "%s\n", line.c_str());
  std::fflush(out);
  // The two warm-up figures, one for each side, are taken off the number begun: 42 begun are
  // reported as 40.
  if (result.Unsettled > 0)
    PrintLine(progress, "charpos: " + std::to_string(result.Unsettled) + " of " + std::to_string(result.FiguresBegun - 2) +
                            " figures stayed unsettled (the machine was busy nearly throughout); the rounds' scatter, "
                            "and so the interval, includes them. A longer --budget or fewer other programs running "
                            "would settle them");
  if (result.Interrupted) SayInterrupted(progress, static_cast<int>(result.Rounds.size()), result.MostRounds, "rounds");
  // As for --bench, an interruption outranks a failure. A failed side still gets its line and its
  // export below.
  int exitCode = result.Interrupted ? ExitInterrupted : failed ? ExitFailure : ExitSuccess;
  if (exports.Any()) {
    document.Environment = result.Environment;
    DescribeMachine(document);
    for (const CompareSide* side : {&result.A, &result.B}) {
      // The ratio is of the figures as measured together in each round, so
      // both keep the all-processor scaled way; their uncertainty holds
      // across rounds.
      ExportCandidate candidate{side->Name, side->AlignmentDigit, StableExportRuns(side->Figures, FigureMethod::ScaledAll),
                                {}, std::nullopt};
      PutVerdict(candidate, side->Verdict);
      document.Candidates.push_back(std::move(candidate));
    }
    // Stays empty when there was no result, while both candidates are exported with the figures
    // they have.
    document.Comparison = comparison;
    if (!WriteExports(document, exports, progress) && !result.Interrupted) exitCode = ExitFailure;
  }
  return exitCode;
}
