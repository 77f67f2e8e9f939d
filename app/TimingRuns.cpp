#include "app/TimingRuns.h"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>
#include <variant>

#include "app/RowLoop.h"
#include "app/RowPlace.h"
#include "benchmark/BenchmarkStrings.h"
#include "benchmark/RowTiming.h"
#include "benchmark/TimingCore.h"
#include "candidates/CandidateRegistry.h"
#include "platform/FaultGuard.h"
#include "platform/Interrupt.h"
#include "platform/ProcessorThreads.h"
#include "platform/ThreadPriority.h"
#include "validation/RowValidation.h"
#include "validation/ValidationSuite.h"

namespace {

std::string AlignmentDigitOf(int row) { return std::string(1, AddressText(CandidateRowAt(row).Entry).back()); }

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

// What a timing command holds while it measures: the highest priority the
// calling thread can get, the helper processors of the steadier figure, and
// the watch on steal time. The thread is not pinned for the whole command:
// kept on the processor it started on, the benchmark value's run spread came
// out no lower than when the system could move it (on a shared machine the
// processor it started on may be the busy one). The steadier figure keeps
// its threads on processors of their own while it measures.
class TimingSession {
 public:
  explicit TimingSession(TimingObserver& observer) : allowed_(AllowedOrNone()), helpers_(HelpersOrNone()) {
    const std::optional<int> before = CurrentNice();
    SetCurrentThreadPriority(ThreadPriority::Highest);
    EnvironmentRecord priority;
    priority.NiceAsked = NiceValueOf(ThreadPriority::Highest);
    priority.NiceObtained = CurrentNice();
    priority.PriorityRaised = priority.NiceObtained && *priority.NiceObtained <= *priority.NiceAsked;
    const std::string warning = PriorityWarning(priority);
    if (!warning.empty()) observer.PriorityShort(warning);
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

// The counter's frequency, or nothing with the failure told.
std::optional<int64_t> Frequency(TimingObserver& observer) {
  try {
    return ReadBenchmarkFrequency();
  } catch (const std::exception& e) {
    observer.CounterUnreadable(e.what());
    return std::nullopt;
  }
}

// Validates the rows before any is timed, each verdict told as it comes; the
// verdicts in the rows' order.
std::vector<ValidationVerdict> ValidateRows(const std::vector<int>& rows, TimingObserver& observer) {
  std::vector<ValidationVerdict> verdicts;
  ForEachRow(
      rows, [](int row) { return ValidateBeforeTiming(row); },
      [&](int, int row, const ValidationVerdict& verdict) {
        verdicts.push_back(verdict);
        observer.RowValidated(CandidateRowAt(row).Name, verdict);
      });
  return verdicts;
}

}  // namespace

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

std::optional<int> BestBuiltInRow(int64_t frequency, TimingObserver& observer) {
  observer.BestRowSought();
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
    observer.NoBuiltInRowTimed();
    return std::nullopt;
  }
  const std::optional<int> best = fastest({*group, *group + 1, *group + 2, *group + 3});
  if (best) observer.BestRowFound(*best);
  return best;
}

BenchResult RunBench(const std::vector<int>& rowsGiven, const BenchSettings& settings, TimingObserver& observer) {
  const int runs = settings.Runs;
  BenchResult result;
  result.Runs = runs;
  result.Validated = settings.Validate;
  std::vector<int> rows = rowsGiven;
  TimingSession session(observer);
  const std::optional<int64_t> frequency = Frequency(observer);
  if (!frequency) return result;
  if (settings.AgainstBest) {
    std::optional<int> best;
    try {
      best = BestBuiltInRow(*frequency, observer);
    } catch (const EInterrupted&) {
      result.Interrupted = true;
      result.RunsPlanned = static_cast<int>(rows.size()) * runs;
      return result;
    }
    if (!best) return result;
    if (std::find(rows.begin(), rows.end(), *best) == rows.end()) rows.insert(rows.begin(), *best);
  }
  result.Measured = true;

  std::vector<BenchRow>& table = result.Rows;
  for (int row : rows) {
    BenchRow record;
    record.Index = row;
    record.Name = CandidateRowAt(row).Name;
    record.AlignmentDigit = AlignmentDigitOf(row);
    table.push_back(std::move(record));
  }
  const auto fail = [&observer, runs](BenchRow& row, int run, const std::exception& e) {
    row.TimingFailure = RowTimingFailure{run, e.what()};
    observer.BenchRowFailed(row, *row.TimingFailure, runs);
  };
  // The rows not failed so far, for the next pass of the row loop, and the
  // table's row of a candidate row.
  const auto RowsLeft = [&table] {
    std::vector<int> left;
    for (const BenchRow& row : table)
      if (!row.Failed()) left.push_back(row.Index);
    return left;
  };
  const auto RowOf = [&table](int index) -> BenchRow& {
    return *std::find_if(table.begin(), table.end(), [index](const BenchRow& row) { return row.Index == index; });
  };

  int& done = result.RunsDone;
  int& total = result.RunsPlanned;
  total = static_cast<int>(table.size()) * runs;
  try {
    if (settings.Validate) {
      // The verdicts stand in the rows once every row has one.
      const std::vector<ValidationVerdict> verdicts = ValidateRows(rows, observer);
      for (size_t i = 0; i < table.size(); ++i) table[i].Verdict = verdicts[i];
    } else {
      observer.NotValidated();
    }
    const int timed = static_cast<int>(RowsLeft().size());
    total = timed * runs;
    observer.BenchStarts(timed, runs, settings.Budget);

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
          fail(RowOf(index), -1, *failure);
          total -= runs;
        });
    observer.BenchRunsStart(total);
    // Run by run over all rows, so that a slow phase of the machine falls on
    // every row alike instead of on all runs of one.
    for (int run = 0; run < runs; ++run) {
      ForEachRow(
          RowsLeft(),
          [&](int row) -> std::variant<CandidateRun, EFailure> {
            try {
              const RowUnderTest r = RowAt(row);
              FaultGuard guard;
              return TimeCandidateRun(PlaceOf(r).Timing, r, *frequency, session.Helpers(), settings.Budget);
            } catch (const std::exception& e) {
              return EFailure(e.what());
            }
          },
          [&](int, int index, const std::variant<CandidateRun, EFailure>& measured) {
            BenchRow& row = RowOf(index);
            if (const EFailure* failure = std::get_if<EFailure>(&measured)) {
              fail(row, run, *failure);
              total -= runs - run;
              return;
            }
            const CandidateRun& r = std::get<CandidateRun>(measured);
            row.Runs.push_back(MeasuredRun{r.Value.Total, r.ValuePoints, r.Stable});
            observer.BenchRunMeasured(row, run, runs);
            ++done;
          });
    }
  } catch (const EInterrupted&) {
    result.Interrupted = true;
  }
  result.Environment = session.Finish();
  return result;
}

CompareResult RunCompare(int rowA, int rowB, const CompareSettings& settings, TimingObserver& observer) {
  CompareResult result;
  result.MostRounds = settings.MostRounds;
  result.Precision = settings.Precision;
  const auto describe = [](CompareSide& side, int row) {
    side.Index = row;
    side.Name = CandidateRowAt(row).Name;
    side.AlignmentDigit = AlignmentDigitOf(row);
  };
  describe(result.A, rowA);
  describe(result.B, rowB);

  TimingSession session(observer);
  const std::optional<int64_t> frequency = Frequency(observer);
  if (!frequency) return result;
  result.Measured = true;

  try {
    if (settings.Validate) {
      const std::vector<ValidationVerdict> verdicts = ValidateRows({rowA, rowB}, observer);
      result.A.Verdict = verdicts[0];
      result.B.Verdict = verdicts[1];
      result.FailedValidation = !verdicts[0].Passed || !verdicts[1].Passed;
    } else {
      observer.NotValidated();
    }
  } catch (const EInterrupted&) {
    result.Interrupted = true;
  }

  if (!result.FailedValidation && !result.Interrupted) {
    observer.CompareStarts(result, settings.Budget);
    bool measuringB = false;
    const auto measure = [&](bool isB, const StableBudget& use) {
      measuringB = isB;
      ++result.FiguresBegun;
      const RowUnderTest r = RowAt(isB ? rowB : rowA);
      FaultGuard guard;
      return TimeRowStable(PlaceOf(r).Timing, r, *frequency, use, session.Helpers());
    };
    const auto figure = [&](bool isB) {
      const StableFigure f = measure(isB, settings.Budget);
      (isB ? result.B : result.A).Figures.push_back(f);
      if (!f.Settled) ++result.Unsettled;
      return f.Total;
    };
    try {
      // The warm-up is for caches, predictors and the processor's speed,
      // which a quarter of the budget covers; it does not count.
      const StableBudget warmUp{settings.Budget.Seconds / 4, 1};
      measure(false, warmUp);
      measure(true, warmUp);
      observer.CompareRoundsStart(settings.MostRounds);
      result.PrecisionReached =
          RunPairedRoundsToPrecision(settings.MostRounds, settings.Precision, figure, [&](int round, const PairedRound& r) {
            // Kept as they come, so that an interrupted run keeps its rounds.
            result.Rounds.push_back(r);
            observer.CompareRoundMeasured(result, round);
          }).PrecisionReached;
    } catch (const EInterrupted&) {
      result.Interrupted = true;
      // A figure cut short belongs to no round.
      const size_t kept = result.Rounds.size() * 2;
      for (CompareSide* side : {&result.A, &result.B})
        if (side->Figures.size() > kept) side->Figures.resize(kept);
    } catch (const std::exception& e) {
      const int begun = result.FiguresBegun;
      result.TimingFailure = CompareResult::Failure{begun > 0 && measuringB, begun <= 2 ? -1 : (begun - 3) / 4, e.what()};
      observer.CompareFigureFailed(result);
    }
  }
  result.Environment = session.Finish();
  return result;
}
