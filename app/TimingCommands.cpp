#include "app/TimingCommands.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <optional>
#include <variant>

#include "app/RowLoop.h"
#include "app/RowPlace.h"
#include "app/RunProgress.h"
#include "benchmark/BenchmarkStrings.h"
#include "benchmark/RepeatedTiming.h"
#include "benchmark/RowTiming.h"
#include "benchmark/StableFigure.h"
#include "benchmark/Statistics.h"
#include "benchmark/TimingCore.h"
#include "candidates/CandidateRegistry.h"
#include "counts/CountMethod.h"
#include "counts/CrossCheck.h"
#include "platform/Environment.h"
#include "platform/FaultGuard.h"
#include "platform/Interrupt.h"
#include "platform/ProcessorThreads.h"
#include "platform/ThreadPriority.h"
#include "report/ReportFiles.h"
#include "sysinfo/SystemDescription.h"
#include "validation/RowValidation.h"
#include "validation/ValidationSuite.h"
#include "validation/ValidationTests.h"

namespace {

// A tab or line break inside a message would split the line for a script.
std::string OneLine(std::string text) {
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return text;
}

std::string AlignmentDigitOf(int row) { return std::string(1, AddressText(CandidateRowAt(row).Entry).back()); }

void PrintLine(std::FILE* file, const std::string& line) {
  std::fprintf(file, "%s\n", line.c_str());
  std::fflush(file);
}

std::vector<int> AllowedOrNone() {
  try {
    return AllowedProcessors();
  } catch (const std::exception&) {
    return {};
  }
}

std::vector<int> HelpersOrNone() {
  try {
    return StableHelperProcessors();
  } catch (const std::exception&) {
    return {};  // the figure is then measured on the calling processor alone
  }
}

// What a timing command holds for its whole duration: the highest priority
// the calling thread can get, the helper processors of the steadier figure,
// and the watch on steal time. The thread is not pinned for the whole
// command: kept on the processor it started on, the benchmark value's run
// spread came out no lower than when the system could move it (on a shared
// machine the processor it started on may be the busy one). The steadier
// figure keeps its threads on processors of their own while it measures.
class TimingSession {
 public:
  explicit TimingSession(std::FILE* progress) : allowed_(AllowedOrNone()), helpers_(HelpersOrNone()) {
    const std::optional<int> before = CurrentNice();
    SetCurrentThreadPriority(ThreadPriority::Highest);
    EnvironmentRecord priority;
    priority.NiceAsked = NiceValueOf(ThreadPriority::Highest);
    priority.NiceObtained = CurrentNice();
    priority.PriorityRaised = priority.NiceObtained && *priority.NiceObtained <= *priority.NiceAsked;
    const std::string warning = PriorityWarning(priority);
    if (!warning.empty()) PrintLine(progress, "charpos: " + warning);
    watch_.emplace(-1, before, priority.NiceAsked);  // steal time over all processors
    if (static_cast<int>(BenchmarkStrings.size()) != BenchmarkStringCount) BuildBenchmarkStrings();
    // Each command's figures are put at the machine's speed of its own first one.
    ForgetStableReferenceLevel();
  }

  const std::vector<int>& Helpers() const { return helpers_; }

  EnvironmentRecord Finish() const {
    EnvironmentRecord record = watch_->Finish();
    record.AllowedProcessors = allowed_;
    return record;
  }

 private:
  std::vector<int> allowed_;
  std::vector<int> helpers_;
  std::optional<EnvironmentWatch> watch_;
};

// The counter's frequency, or the failure said on `progress`.
std::optional<int64_t> Frequency(std::FILE* progress) {
  try {
    return ReadBenchmarkFrequency();
  } catch (const std::exception& e) {
    PrintLine(progress, std::string("charpos: ") + e.what());
    return std::nullopt;
  }
}

std::string RunText(int run, int runs) { return std::to_string(run + 1) + " of " + std::to_string(runs); }

// The steadier figure of a progress line: "59.27 (± 0.4 %)", with
// ", unsettled" when it did not settle.
std::string StableText(const StableFigure& f) {
  std::string text = PlainFixed(f.Total, 2) + " (\u00b1 " + (f.ErrorPercent ? PlainFixed(*f.ErrorPercent, 1) : std::string("?")) + " %";
  return text + (f.Settled ? ")" : ", unsettled)");
}

ExportRun StableExportRun(const StableFigure& f) {
  ExportRun run;
  run.Stable = f.Total;
  run.StablePoints = f.Points;
  run.StableErrorPercent = f.ErrorPercent;
  run.Settled = f.Settled;
  run.NsPerCall = NanosecondsPerCall(f);
  return run;
}

// The shortest text of a number: "1", "0.25".
std::string ShortestText(double value) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}


void SayNotValidated(std::FILE* progress) {
  PrintLine(progress, "charpos: --no-validate: the candidates are timed without being validated first");
}

// Validates the rows before any is timed; false for a row that failed, said
// on `progress`. The verdicts go to `verdicts` in the rows' order.
std::vector<bool> ValidateRows(const std::vector<int>& rows, std::vector<ValidationVerdict>& verdicts,
                               std::FILE* progress) {
  std::vector<bool> passed;
  ForEachRow(
      rows, [](int row) { return ValidateBeforeTiming(row); },
      [&](int, int row, const ValidationVerdict& verdict) {
        verdicts.push_back(verdict);
        passed.push_back(verdict.Passed);
        if (!passed.back())
          PrintLine(progress, "charpos: " + CandidateRowAt(row).Name + " Failed validation: " + OneLine(DescribeVerdict(verdict)));
      });
  return passed;
}

void SayInterrupted(std::FILE* progress, int done, int total, const char* unit) {
  PrintLine(progress, "charpos: interrupted after " + std::to_string(done) + " of " + std::to_string(total) + " " + unit);
}

}  // namespace

std::string PlainFixed(double value, int decimals) {
  char text[400];
  auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::vector<ExportRun> StableExportRuns(const std::vector<StableFigure>& figures, std::optional<FigureMethod> method) {
  const FigureMethod use = method ? *method : SteadiestFigureMethod(figures);
  std::vector<StableFigure> taken;
  for (const StableFigure& f : figures) taken.push_back(StableFigureBy(f, use).value_or(f));
  std::vector<double> totals;
  for (const StableFigure& f : taken) totals.push_back(f.Total);
  const std::optional<double> between = FigureHalfWidthPercent(totals);
  std::vector<ExportRun> runs;
  for (size_t i = 0; i < taken.size(); ++i) {
    ExportRun run = StableExportRun(taken[i]);
    const StableFigure& f = figures[i];
    if (between) run.StableErrorPercent = std::max(*between, run.StableErrorPercent.value_or(0));
    // 0 when not known (a row measured in its runner process): "scaled-all".
    const int processors = static_cast<int>(f.ProcessorRawTotals.size());
    run.FigureMethod = FigureMethodName(StableFigureBy(f, use) ? use : FigureMethod::ScaledAll, processors);
    for (const FigureMethod m : FigureMethods)
      if (const std::optional<StableFigure> by = StableFigureBy(f, m)) run.StableMethods.emplace_back(FigureMethodName(m, processors), by->Total);
    for (size_t p = 0; p < f.ProcessorRawTotals.size(); ++p) {
      const int cpu = f.ProcessorNumbers.size() > p ? f.ProcessorNumbers[p] : -1;
      // The calling processor's first, named "calling" when not known.
      run.StableMethods.emplace_back(cpu < 0 ? std::string("unscaled-calling") : "unscaled-cpu" + std::to_string(cpu),
                                     f.ProcessorRawTotals[p]);
    }
    runs.push_back(std::move(run));
  }
  return runs;
}

std::string UncertainFiguresAdvice(const std::vector<std::pair<std::string, double>>& rows) {
  std::string which;
  int count = 0;
  for (const auto& [name, percent] : rows) {
    if (!(percent > AdviseAbovePercent)) continue;
    which += (count++ ? ", " : "") + name + " \u00b1 " + PlainFixed(percent, 1) + " %";
  }
  if (count == 0) return {};
  return "charpos: the steadier figure stays uncertain by more than \u00b1 " + PlainFixed(AdviseAbovePercent, 0) +
         " % for " + (count == 1 ? std::string("one row") : std::to_string(count) + " rows") + " (" + which +
         "): the machine's speed moved between runs. A longer --budget, fewer other programs running, or "
         "--compare A B instead of two --bench figures gives a surer answer";
}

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
    if (!r.Value || !r.Stable) continue;
    sample.Values.push_back(*r.Value);
    sample.Stables.push_back(*r.Stable);
    sample.StableErrors.push_back(r.StableErrorPercent);
    sample.Settled.push_back(r.Settled.value_or(false));
    if (r.NsPerCall) sample.NsPerCall.push_back(*r.NsPerCall);
  }
  return sample;
}

std::string BenchHeaderLine(bool counted) {
  return std::string("name\talignment\tvalue_median\tvalue_min\tvalue_max\tvalue_spread_pct\t"
                     "stable_median\tstable_min\tstable_max\tstable_spread_pct\truns\tstable_err_pct\tsettled\tns_per_call\t"
                     "times_best") +
         (counted ? "\tinstr_per_call" : "");
}

std::string CountsColumn(const RowCounts* counts) {
  return counts && counts->Counted() ? PlainFixed(InstructionsPerCall(*counts), 2) : std::string();
}

// The median as a double: the x87 unit may hand it back with more bits
// than a double holds, which would make the best row's own ratio differ
// from 1 in its last digits.
double StableMedianOf(const BenchRowSample& sample) {
  const volatile double median = Median(sample.Stables);
  return median;
}

std::optional<double> TimesBest(const BenchRowSample& sample, std::optional<double> bestStableMedian) {
  if (sample.Stables.empty() || !bestStableMedian || !(*bestStableMedian > 0)) return std::nullopt;
  return StableMedianOf(sample) / *bestStableMedian;
}

std::optional<double> BestStableMedian(const std::vector<BenchRowSample>& samples) {
  std::optional<double> best;
  for (const BenchRowSample& sample : samples)
    if (!sample.Stables.empty() && (!best || StableMedianOf(sample) < *best)) best = StableMedianOf(sample);
  return best;
}

std::string BenchResultLine(const std::string& name, const std::string& alignmentDigit, const BenchRowSample& sample,
                            std::optional<double> bestStableMedian) {
  std::string line = name + "\t" + alignmentDigit;
  if (sample.Values.empty() || sample.Stables.empty()) return line + std::string(13, '\t');
  for (const std::vector<double>* figures : {&sample.Values, &sample.Stables})
    for (const double figure : {Median(*figures), Minimum(*figures), Maximum(*figures), RunSpreadPercent(*figures)})
      line.append(1, '\t').append(PlainFixed(figure, 2));
  line.append(1, '\t').append(std::to_string(sample.Values.size()));
  const std::optional<double> error = LineUncertainty(sample);
  const std::vector<double>& ns = sample.NsPerCall;
  line.append(1, '\t').append(error ? PlainFixed(*error, 2) : "");
  const bool settled = !sample.Settled.empty() && std::all_of(sample.Settled.begin(), sample.Settled.end(), [](bool b) { return b; });
  line.append(1, '\t').append(settled ? "yes" : "no");
  line.append(1, '\t').append(ns.empty() ? "" : PlainFixed(Median(ns), 3));
  const std::optional<double> timesBest = TimesBest(sample, bestStableMedian);
  return line.append(1, '\t').append(timesBest ? PlainFixed(*timesBest, 2) : "");
}

std::string CompareHeaderLine() { return "a\tb\tratio\tci_low\tci_high\tverdict\trounds"; }

std::string CompareResultLine(const std::string& a, const std::string& b, const ExportComparison* comparison) {
  if (!comparison) return a + "\t" + b + std::string(5, '\t');
  return a + "\t" + b + "\t" + PlainFixed(comparison->Ratio, 4) + "\t" + PlainFixed(comparison->CiLow, 4) + "\t" +
         PlainFixed(comparison->CiHigh, 4) + "\t" + comparison->Verdict + "\t" + std::to_string(comparison->Rounds);
}

std::string CompareVerdictText(const std::string& verdict, int rounds, bool precisionReached, double precisionPercent) {
  const std::string text = verdict + " in " + std::to_string(rounds) + (rounds == 1 ? " round" : " rounds");
  if (precisionReached) return text;
  return text + ", the most (\u00b1 " + ShortestText(precisionPercent) + " % not reached)";
}

void DescribeMachine(ExportDocument& document) {
  try {
    document.ToolVersion = ToolVersionText();
    document.CpuText = CpuIdentificationText();
    const double hz = CpuClockHz();
    if (hz > 0) document.MeasuredClockMHz = hz / 1e6;
    // So that an export handed in without its report file is placed on its
    // target and machine all the same.
    document.TargetTag = TargetFileTag();
    document.MachineLine = ReportHeaderLine2(OsDescriptionText(), CpuDescriptionText(), FeatureText());
  } catch (const std::exception&) {
    // The export describes the run; what cannot be read stays empty.
  }
}

bool WriteExports(const ExportDocument& document, const ExportTargets& targets, std::FILE* err) {
  bool written = true;
  const auto attempt = [&](const std::string& path, void (*write)(const ExportDocument&, const std::string&)) {
    if (path.empty()) return;
    try {
      write(document, path);
    } catch (const std::exception& e) {
      PrintLine(err, std::string("charpos: ") + e.what());
      written = false;
    }
  };
  attempt(targets.Json, WriteExportJson);
  attempt(targets.Csv, WriteExportCsv);
  return written;
}

ExportFailure ExportFailureOf(const ProbeMismatch& m) {
  ExportFailure f;
  f.Text = MismatchText(m.Returned, m.Expected);
  if (m.StringNumber > 0) f.StringNumber = m.StringNumber;
  if (!m.NullString) f.Length = m.Length;
  f.Positions.assign(m.Positions.begin(), m.Positions.end());
  f.Character = m.Character;
  f.Returned = m.Returned;
  f.Expected = m.Expected;
  ValidationVerdict verdict;
  verdict.Passed = false;
  verdict.Mismatch = m;
  f.Reason = DescribeVerdict(verdict);
  return f;
}

ExportFailure ExportFailureOf(const ValidationVerdict& verdict) {
  ExportFailure f = verdict.Mismatch ? ExportFailureOf(*verdict.Mismatch) : ExportFailure{};
  if (verdict.Test > 0) {
    f.Test = verdict.Test;
    f.Covers = ValidationTestCovers(verdict.Test);
  }
  if (!verdict.FieldText.empty()) f.Text = verdict.FieldText;
  if (!verdict.Fault.empty()) f.Text = verdict.Fault;
  f.Reason = DescribeVerdict(verdict);
  return f;
}

ValidationVerdict ValidateBeforeTiming(int row) {
  const RowUnderTest r = RowAt(row);
  const ValidationPlace& place = PlaceOf(r).Validation;
  ValidationVerdict verdict;
  try {
    verdict = ValidateRow(place, r).Verdict;
  } catch (const std::exception& e) {
    verdict = LastValidationVerdict();
    verdict.Passed = false;
    if (verdict.Fault.empty()) verdict.Fault = e.what();
    return verdict;
  }
  if (!verdict.Passed) return verdict;
  // The fourteen tests do not use the strings the candidate is timed on; a
  // routine wrong on them would be timed doing something else.
  try {
    std::optional<ProbeMismatch> wrong = FirstWrongResultOfRow(place, r, BenchmarkStrings);
    if (wrong) {
      verdict.Passed = false;
      verdict.Mismatch = std::move(wrong);
    }
  } catch (const std::exception& e) {
    verdict.Passed = false;
    verdict.Fault = std::string(e.what()) + " on the benchmark strings";
  }
  return verdict;
}

std::optional<int> BestBuiltInRow(int64_t frequency, std::FILE* progress) {
  PrintLine(progress, "charpos: --against-best: a short pass over the built-in rows for the fastest on this machine");
  // One benchmark value each: a row that fails (an instruction this
  // processor lacks) is no candidate for the best.
  const auto valueOf = [&](int row) -> std::optional<double> {
    try {
      const RowUnderTest r = RowAt(row);
      FaultGuard guard;
      return TimeRow(PlaceOf(r).Timing, r, frequency, nullptr).Total;
    } catch (const std::exception&) {
      return std::nullopt;
    }
  };
  const auto fastest = [&](const std::vector<int>& rows) {
    std::optional<int> best;
    std::optional<double> bestValue;
    for (int row : rows) {
      ThrowIfInterrupted();
      const std::optional<double> value = valueOf(row);
      if (value && (!bestValue || *value < *bestValue)) best = row, bestValue = value;
    }
    return best;
  };
  // The copies of one algorithm differ only in their alignment: the first
  // copy of each picks the algorithm, then its four copies race.
  std::vector<int> firstCopies;
  for (int row = 0; row < CandidateCount; row += 4) firstCopies.push_back(row);
  const std::optional<int> group = fastest(firstCopies);
  if (!group) {
    PrintLine(progress, "charpos: --against-best: no built-in row could be timed");
    return std::nullopt;
  }
  const std::optional<int> best = fastest({*group, *group + 1, *group + 2, *group + 3});
  if (best)
    PrintLine(progress, "charpos: --against-best: the best built-in row here is " + CandidateRowAt(*best).Name +
                            "; it is timed beside the rows given");
  return best;
}

int RunBenchCommand(const std::vector<int>& rowsGiven, int runs, const StableBudget& budget,
                    const ExportTargets& exports, std::FILE* out, std::FILE* progress, bool validate, bool counts,
                    bool againstBest) {
  std::vector<int> rows = rowsGiven;
  struct Row {
    int Index;
    std::string Name, Digit;
    std::vector<CandidateRun> Runs;
    bool Failed = false;
    ValidationVerdict Verdict;
    bool Validated = false;
  };
  const InterruptScope interrupts;
  TimingSession session(progress);
  const std::optional<int64_t> frequency = Frequency(progress);
  if (!frequency) return ExitFailure;
  if (againstBest) {
    std::optional<int> best;
    try {
      best = BestBuiltInRow(*frequency, progress);
    } catch (const EInterrupted&) {
      SayInterrupted(progress, 0, static_cast<int>(rows.size()) * runs, "runs");
      return ExitInterrupted;
    }
    if (!best) return ExitFailure;
    if (std::find(rows.begin(), rows.end(), *best) == rows.end()) rows.insert(rows.begin(), *best);
  }

  std::vector<Row> table;
  for (int row : rows) table.push_back({row, CandidateRowAt(row).Name, AlignmentDigitOf(row), {}, false, {}, false});
  const auto fail = [progress](Row& row, const std::string& when, const std::exception& e) {
    row.Failed = true;
    PrintLine(progress, "charpos: " + row.Name + " failed " + when + ": " + OneLine(e.what()));
  };
  // The rows not failed so far, for the next pass of the row loop, and the
  // table's row of a candidate row.
  const auto RowsLeft = [&table] {
    std::vector<int> left;
    for (const Row& row : table)
      if (!row.Failed) left.push_back(row.Index);
    return left;
  };
  const auto RowOf = [&table](int index) -> Row& {
    return *std::find_if(table.begin(), table.end(), [index](const Row& row) { return row.Index == index; });
  };

  bool interrupted = false;
  int done = 0, total = static_cast<int>(table.size()) * runs;
  try {
    if (validate) {
      std::vector<ValidationVerdict> verdicts;
      const std::vector<bool> passed = ValidateRows(rows, verdicts, progress);
      for (size_t i = 0; i < table.size(); ++i) {
        table[i].Verdict = verdicts[i];
        table[i].Validated = true;
        table[i].Failed = !passed[i];
      }
    } else {
      SayNotValidated(progress);
    }
    const int timed = static_cast<int>(std::count_if(table.begin(), table.end(), [](const Row& r) { return !r.Failed; }));
    total = timed * runs;
    PrintLine(progress, "charpos: timing " + std::to_string(timed) + (timed == 1 ? " candidate, " : " candidates, ") +
                            std::to_string(runs) + " runs each, after one warm-up run each; the steadier figure " +
                            PlainFixed(budget.Seconds, 1) + " s per run (up to " +
                            PlainFixed(budget.Seconds * budget.MostBudgets, 1) + " s while unsettled)");

    // The first timing of a candidate pays for cold caches and branch
    // predictors and a processor not yet at speed; it does not count.
    ForEachRow(
        RowsLeft(),
        [&](int row) -> std::optional<EFailure> {
          try {
            const RowUnderTest r = RowAt(row);
            FaultGuard guard;
            TimeRow(PlaceOf(r).Timing, r, *frequency, nullptr);
          } catch (const std::exception& e) {
            return EFailure(e.what());
          }
          return std::nullopt;
        },
        [&](int, int index, const std::optional<EFailure>& failure) {
          if (!failure) return;
          fail(RowOf(index), "in its warm-up run", *failure);
          total -= runs;
        });
    RunProgress progressLines;
    progressLines.Start(total, RunProgress::Clock::now());
    // Run by run over all rows, so that a slow phase of the machine falls on
    // every row alike instead of on all runs of one.
    for (int run = 0; run < runs; ++run) {
      ForEachRow(
          RowsLeft(),
          [&](int row) -> std::variant<CandidateRun, EFailure> {
            try {
              const RowUnderTest r = RowAt(row);
              FaultGuard guard;
              return TimeCandidateRun(PlaceOf(r).Timing, r, *frequency, session.Helpers(), budget);
            } catch (const std::exception& e) {
              return EFailure(e.what());
            }
          },
          [&](int, int index, const std::variant<CandidateRun, EFailure>& result) {
            Row& row = RowOf(index);
            if (const EFailure* failure = std::get_if<EFailure>(&result)) {
              fail(row, "in run " + RunText(run, runs) + " (its further runs are left out)", *failure);
              progressLines.Drop(runs - run);
              total -= runs - run;
              return;
            }
            row.Runs.push_back(std::get<CandidateRun>(result));
            const CandidateRun& measured = row.Runs.back();
            PrintLine(progress, progressLines.Line(done++, row.Name,
                                                   "run " + RunText(run, runs) + ": value " +
                                                       PlainFixed(measured.Value.Total, 2) + ", stable " +
                                                       StableText(measured.Stable),
                                                   RunProgress::Clock::now()));
          });
    }
  } catch (const EInterrupted&) {
    interrupted = true;
  }

  ExportDocument document;
  document.Command = "bench";
  document.Interrupted = interrupted;
  // The counts do not depend on the machine's speed: they are made after the
  // timing, so that the emulator's work cannot disturb a figure.
  if (counts && !interrupted) {
    CountOutcome counted = CountRows(rows, progress);
    document.Counts = std::move(counted.Rows);
    document.CountMethod = counted.Method;
  }
  const auto emit = [&](const std::string& line) {
    std::fprintf(out, "%s\n", line.c_str());
    document.Lines.push_back(line);
  };
  emit(BenchHeaderLine(counts));
  bool anyFailed = false;
  std::vector<std::vector<ExportRun>> exported;
  std::vector<std::pair<std::string, double>> uncertain;  // each row's stable_err_pct
  std::vector<BenchRowSample> samples;
  for (const Row& row : table) {
    std::vector<StableFigure> stables;
    for (const CandidateRun& r : row.Runs) stables.push_back(r.Stable);
    std::vector<ExportRun> runsOfRow = StableExportRuns(stables);
    for (size_t r = 0; r < row.Runs.size(); ++r) {
      runsOfRow[r].Value = row.Runs[r].Value.Total;
      runsOfRow[r].ValuePoints = row.Runs[r].ValuePoints;
    }
    anyFailed = anyFailed || row.Failed;
    samples.push_back(row.Failed ? BenchRowSample{} : BenchSampleOf(runsOfRow));
    if (!row.Failed)
      if (const std::optional<double> e = LineUncertainty(samples.back())) uncertain.emplace_back(row.Name, *e);
    exported.push_back(std::move(runsOfRow));
  }
  const std::optional<double> best = BestStableMedian(samples);
  for (size_t i = 0; i < table.size(); ++i) {
    std::string line = BenchResultLine(table[i].Name, table[i].Digit, samples[i], best);
    if (counts) line += "\t" + CountsColumn(CountsNamed(document.Counts, table[i].Name));
    emit(line);
  }
  std::fflush(out);
  // A figure that stayed unsettled is still the least the machine allowed,
  // but no stretch of time confirmed it: the user should know which rows.
  for (const Row& row : table) {
    const auto unsettled =
        std::count_if(row.Runs.begin(), row.Runs.end(), [](const CandidateRun& r) { return !r.Stable.Settled; });
    if (!row.Failed && unsettled > 0)
      PrintLine(progress, "charpos: " + row.Name + ": the steadier figure stayed unsettled in " + std::to_string(unsettled) +
                              " of " + std::to_string(row.Runs.size()) +
                              " runs (the machine was busy nearly throughout; its figures may be high; a longer "
                              "--budget or fewer other programs running would settle them)");
  }
  if (const std::string advice = UncertainFiguresAdvice(uncertain); !advice.empty()) PrintLine(progress, advice);
  if (interrupted) SayInterrupted(progress, done, total, "runs");
  int exitCode = interrupted ? ExitInterrupted : anyFailed ? ExitFailure : ExitSuccess;
  if (counts && !interrupted) {
    const double clockMHz = CpuClockHz() / 1e6;
    for (size_t i = 0; i < table.size() && i < document.Counts.size(); ++i) {
      const Row& row = table[i];
      RowCounts* c = &document.Counts[i];  // CountRows keeps the rows' order
      if (!c->Counted()) {
        PrintLine(progress, "charpos: " + row.Name + " not counted: " + OneLine(c->Reason));
        exitCode = std::max(exitCode, ExitFailure);
        continue;
      }
      const BenchRowSample sample = row.Failed ? BenchRowSample{} : BenchSampleOf(exported[i]);
      if (sample.NsPerCall.empty()) continue;
      const double ns = Median(sample.NsPerCall);
      const double perCall = InstructionsPerCall(*c);
      c->Flag = FigureBelowInstructions(perCall, ns, clockMHz);
      if (!c->Flag.empty())
        PrintLine(progress, "charpos: " + row.Name + ": " + c->Flag + " (" + PlainFixed(perCall, 1) +
                                " instructions per call in " + PlainFixed(ns, 3) + " ns; at " + PlainFixed(clockMHz, 0) +
                                " MHz they take at least " + PlainFixed(LeastNanosecondsPerCall(perCall, clockMHz), 3) +
                                " ns)");
    }
  }
  if (exports.Any()) {
    document.Environment = session.Finish();
    DescribeMachine(document);
    for (size_t i = 0; i < table.size(); ++i) {
      const Row& row = table[i];
      ExportCandidate candidate{row.Name, row.Digit, exported[i], {}, std::nullopt};
      if (const std::optional<double> times = TimesBest(samples[i], best)) document.TimesBest[row.Name] = *times;
      if (row.Validated) {
        candidate.Verdict = row.Verdict.Passed ? "Passed" : "Failed";
        if (!row.Verdict.Passed) candidate.Failure = ExportFailureOf(row.Verdict);
      }
      document.Candidates.push_back(std::move(candidate));
    }
    if (!WriteExports(document, exports, progress) && !interrupted) exitCode = ExitFailure;
  }
  return exitCode;
}

int RunCompareCommand(int rowA, int rowB, int mostRounds, double precision, const StableBudget& budget,
                      const ExportTargets& exports, std::FILE* out, std::FILE* progress, bool validate) {
  ExportCandidate a{CandidateRowAt(rowA).Name, AlignmentDigitOf(rowA), {}, {}, std::nullopt};
  ExportCandidate b{CandidateRowAt(rowB).Name, AlignmentDigitOf(rowB), {}, {}, std::nullopt};

  const InterruptScope interrupts;
  TimingSession session(progress);
  const std::optional<int64_t> frequency = Frequency(progress);
  if (!frequency) return ExitFailure;

  std::vector<PairedRound> paired;
  bool failed = false, interrupted = false, precisionReached = false;
  int figures = 0;  // measured so far, the two warm-ups first
  int unsettled = 0;
  std::vector<StableFigure> figuresA, figuresB;  // of the rounds, in the order measured
  try {
    if (validate) {
      std::vector<ValidationVerdict> verdicts;
      const std::vector<bool> passed = ValidateRows({rowA, rowB}, verdicts, progress);
      for (size_t i = 0; i < 2; ++i) {
        ExportCandidate& candidate = i == 0 ? a : b;
        candidate.Verdict = verdicts[i].Passed ? "Passed" : "Failed";
        if (!verdicts[i].Passed) candidate.Failure = ExportFailureOf(verdicts[i]);
      }
      failed = !passed[0] || !passed[1];
    } else {
      SayNotValidated(progress);
    }
  } catch (const EInterrupted&) {
    interrupted = true;
  }

  if (!failed && !interrupted) {
    PrintLine(progress, "charpos: comparing " + b.Name + " (B) with " + a.Name +
                            " (A) until the 95 % interval is within \u00b1 " + ShortestText(precision) + " % of the ratio (at least " +
                            std::to_string(LeastPairedRounds) + ", at most " + std::to_string(mostRounds) +
                            " rounds of four figures, " + PlainFixed(budget.Seconds, 1) +
                            " s each), after one short warm-up figure each");
    const ExportCandidate* measuring = nullptr;
    const auto measure = [&](bool isB, const StableBudget& use) {
      measuring = isB ? &b : &a;
      ++figures;
      const RowUnderTest r = RowAt(isB ? rowB : rowA);
      FaultGuard guard;
      return TimeRowStable(PlaceOf(r).Timing, r, *frequency, use, session.Helpers());
    };
    const auto figure = [&](bool isB) {
      const StableFigure f = measure(isB, budget);
      (isB ? figuresB : figuresA).push_back(f);
      if (!f.Settled) ++unsettled;
      return f.Total;
    };
    try {
      // The warm-up is for caches, predictors and the processor's speed,
      // which a quarter of the budget covers; it does not count.
      const StableBudget warmUp{budget.Seconds / 4, 1};
      measure(false, warmUp);
      measure(true, warmUp);
      RunProgress progressLines;
      progressLines.Start(mostRounds, RunProgress::Clock::now());
      precisionReached = RunPairedRoundsToPrecision(mostRounds, precision, figure, [&](int round, const PairedRound& r) {
        // Kept as they come, so that an interrupted run keeps its rounds.
        paired.push_back(r);
        const std::array<bool, 4> order = PairedRoundOrder(round);
        std::string sequence;
        for (bool isB : order) sequence += sequence.empty() ? (isB ? "B" : "A") : (isB ? " B" : " A");
        std::string detail =
            sequence + ": A " + PlainFixed(r.A, 2) + ", B " + PlainFixed(r.B, 2) + ", B/A " + PlainFixed(r.B / r.A, 4);
        const double width = paired.size() >= 2 ? HalfWidthPercent(ComparePaired(paired)) : 0;
        if (paired.size() >= 2) detail += ", \u00b1 " + PlainFixed(width, 1) + " %";
        // The time left from the rounds so far, over the rounds the width
        // says are still needed, not over the most rounds.
        progressLines.Plan(LikelyPairedRounds(round + 1, width, precision, mostRounds));
        PrintLine(progress, progressLines.Line(round, "round", detail, RunProgress::Clock::now()));
      }).PrecisionReached;
    } catch (const EInterrupted&) {
      interrupted = true;
      // A figure cut short belongs to no round.
      const size_t kept = paired.size() * 2;
      for (std::vector<StableFigure>* f : {&figuresA, &figuresB})
        if (f->size() > kept) f->resize(kept);
    } catch (const std::exception& e) {
      const std::string when =
          figures <= 2 ? "in its warm-up" : "in round " + RunText((figures - 3) / 4, mostRounds);
      PrintLine(progress, "charpos: " + (measuring ? measuring->Name : a.Name) + " failed " + when + ": " + OneLine(e.what()));
      failed = true;
    }
  }

  // The ratio is of the figures as measured together in each round, so both
  // keep the all-processor scaled way; their uncertainty holds across rounds.
  a.Runs = StableExportRuns(figuresA, FigureMethod::ScaledAll);
  b.Runs = StableExportRuns(figuresB, FigureMethod::ScaledAll);
  std::optional<ExportComparison> comparison;
  // An interrupted comparison still has its verdict when two rounds or more
  // were finished; the rounds column says on how many it rests.
  if (!failed && (!interrupted || paired.size() >= 2)) {
    try {
      const PairedComparison c = ComparePaired(paired);
      const std::string verdict = interrupted ? c.Verdict + " in " + std::to_string(c.Rounds) + " rounds, interrupted"
                                              : CompareVerdictText(c.Verdict, c.Rounds, precisionReached, precision);
      comparison = ExportComparison{a.Name, b.Name, c.Ratio, c.CiLow, c.CiHigh, verdict, c.Rounds};
    } catch (const std::exception& e) {
      PrintLine(progress, std::string("charpos: the comparison failed: ") + e.what());
      failed = true;
    }
  }

  ExportDocument document;
  document.Command = "compare";
  document.Interrupted = interrupted;
  for (const std::string& line : {CompareHeaderLine(), CompareResultLine(a.Name, b.Name, comparison ? &*comparison : nullptr)}) {
    std::fprintf(out, "%s\n", line.c_str());
    document.Lines.push_back(line);
  }
  std::fflush(out);
  if (unsettled > 0)
    PrintLine(progress, "charpos: " + std::to_string(unsettled) + " of " + std::to_string(figures - 2) +
                            " figures stayed unsettled (the machine was busy nearly throughout); the rounds' scatter, "
                            "and so the interval, includes them. A longer --budget or fewer other programs running "
                            "would settle them");
  if (interrupted) SayInterrupted(progress, static_cast<int>(paired.size()), mostRounds, "rounds");
  int exitCode = interrupted ? ExitInterrupted : failed ? ExitFailure : ExitSuccess;
  if (exports.Any()) {
    document.Environment = session.Finish();
    DescribeMachine(document);
    document.Candidates = {a, b};
    document.Comparison = comparison;
    if (!WriteExports(document, exports, progress) && !interrupted) exitCode = ExitFailure;
  }
  return exitCode;
}
