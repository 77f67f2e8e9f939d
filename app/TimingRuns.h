#pragma once
// The measuring of the timing commands, apart from what they print: RunBench
// and RunCompare validate, time and compare the rows and give back what they
// measured as records, telling a TimingObserver of every step as it happens.
// What a user reads -- the progress lines, the tab-separated result lines,
// the warnings and the exports -- is made from these events and records
// (app/TimingCommands.h), and -B keeps its rows in the same row records.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "benchmark/RepeatedTiming.h"
#include "benchmark/StableFigure.h"
#include "benchmark/Statistics.h"
#include "platform/Environment.h"
#include "validation/ValidationVerdict.h"

// One timing run of a row: its benchmark value as measured (never rounded)
// with the figure of every string, and the steadier figure measured right
// after it (--bench; -B measures none).
struct MeasuredRun {
  double Value = 0;
  std::vector<double> ValuePoints;  // per string 1..255 at [0..254]
  std::optional<StableFigure> Stable;
};

// Why a row's timing stopped: in its warm-up (Run -1) or in run Run
// (0-based), with the failure's message.
struct RowTimingFailure {
  int Run = -1;
  std::string Message;
};

// One row of --bench, or of -B's Benchmark All, as measured.
struct BenchRow {
  int Index = -1;  // in the candidate table; -1 where not known
  std::string Name, AlignmentDigit;
  // Its validation before it was timed; unset when it was not validated.
  std::optional<ValidationVerdict> Verdict;
  // A wrong result on the benchmark strings found after it was timed (-B).
  std::optional<ProbeMismatch> WrongOnStrings;
  std::vector<MeasuredRun> Runs;  // in the order measured; a failed row keeps those before its failure
  std::optional<RowTimingFailure> TimingFailure;

  bool Failed() const { return (Verdict && !Verdict->Passed) || TimingFailure.has_value(); }
};

// What --bench measured.
struct BenchResult {
  // False when it ended before a row was timed: the counter could not be
  // read, no built-in row could be timed for --against-best, or Ctrl-C came
  // while that row was sought. Nothing then is reported but the interruption.
  bool Measured = false;
  bool Interrupted = false;
  bool Validated = false;  // the rows were validated before they were timed
  int Runs = 0;            // asked for per row
  std::vector<BenchRow> Rows;
  // Runs finished, and runs planned: the rows' runs less those of rows that
  // failed validation or a run.
  int RunsDone = 0, RunsPlanned = 0;
  EnvironmentRecord Environment;  // the priority, processors and steal time over the run
};

// One of the two rows of --compare: its steadier figures of the finished
// rounds, the two per round in the order measured.
struct CompareSide {
  int Index = -1;
  std::string Name, AlignmentDigit;
  std::optional<ValidationVerdict> Verdict;
  std::vector<StableFigure> Figures;
};

// What --compare measured.
struct CompareResult {
  bool Measured = false;  // false: the counter could not be read
  bool Interrupted = false;
  int MostRounds = 0;
  double Precision = 0;  // percent
  CompareSide A, B;
  std::vector<PairedRound> Rounds;  // finished
  bool PrecisionReached = false;
  bool FailedValidation = false;
  // A figure that failed: whose (B or A), in which round (-1: its warm-up),
  // and why.
  struct Failure {
    bool B = false;
    int Round = -1;
    std::string Message;
  };
  std::optional<Failure> TimingFailure;
  int FiguresBegun = 0;  // the two warm-ups included
  int Unsettled = 0;     // of the rounds' figures
  EnvironmentRecord Environment;
};

// Told of each step of a timing command as it happens, on the thread that
// measures; every step does nothing unless overridden.
class TimingObserver {
 public:
  virtual ~TimingObserver() = default;
  // The calling thread did not get the highest priority (PriorityWarning).
  virtual void PriorityShort(const std::string& /*warning*/) {}
  virtual void CounterUnreadable(const std::string& /*message*/) {}
  virtual void NotValidated() {}
  virtual void RowValidated(const std::string& /*name*/, const ValidationVerdict& /*verdict*/) {}
  // --against-best's short pass.
  virtual void BestRowSought() {}
  virtual void NoBuiltInRowTimed() {}
  virtual void BestRowFound(int /*row*/) {}
  // --bench: `candidates` rows, each warmed up and then timed `runs` times;
  // after the warm-ups `total` runs are to come.
  virtual void BenchStarts(int /*candidates*/, int /*runs*/, const StableBudget& /*budget*/) {}
  virtual void BenchRunsStart(int /*total*/) {}
  virtual void BenchRowFailed(const BenchRow& /*row*/, const RowTimingFailure& /*failure*/, int /*runs*/) {}
  virtual void BenchRunMeasured(const BenchRow& /*row*/, int /*run*/, int /*runs*/) {}
  // --compare.
  virtual void CompareStarts(const CompareResult& /*result*/, const StableBudget& /*budget*/) {}
  virtual void CompareRoundsStart(int /*mostRounds*/) {}
  virtual void CompareRoundMeasured(const CompareResult& /*result*/, int /*round*/) {}
  virtual void CompareFigureFailed(const CompareResult& /*result*/) {}
};

// The validation a row gets before it is timed: the fourteen tests, then its
// results on the benchmark strings with both characters the timing seeks
// ('T' and 'X') against the plain reference scan; where the row's routine runs (PlaceOf).
// Needs the benchmark strings. A fault inside the candidate is a failed
// verdict with the fault's message.
ValidationVerdict ValidateBeforeTiming(int row);

// The fastest built-in row here: one benchmark value of the first copy of
// each algorithm, then of the four copies of the fastest. Nothing when no
// built-in row could be timed. Raises EInterrupted on Ctrl-C.
std::optional<int> BestBuiltInRow(int64_t frequency, TimingObserver& observer);

struct BenchSettings {
  int Runs = 2;  // at least 2
  StableBudget Budget;
  bool Validate = true;     // false (--no-validate): timed without being validated
  bool AgainstBest = false;  // --against-best: the fastest built-in row first, unless among the rows
};

// --bench's measuring: the rows (indices as RowsMatching gives them)
// validated, each warmed up once, then timed run by run over all rows, each
// run the benchmark value and the steadier figure. The calling thread runs
// at the highest priority it can get for it. A row that fails is left out
// of the further runs. Inside an InterruptScope (platform/Interrupt.h), as
// the commands run it, Ctrl-C or SIGTERM ends the measuring at the next
// string or measurement, with what was finished.
BenchResult RunBench(const std::vector<int>& rows, const BenchSettings& settings, TimingObserver& observer);

struct CompareSettings {
  int MostRounds = 30;    // at least LeastPairedRounds
  double Precision = 1;   // percent, above 0
  StableBudget Budget;
  bool Validate = true;
};

// --compare's measuring: both rows validated, one short warm-up figure each,
// then paired rounds of the steadier figure (RunPairedRoundsToPrecision)
// until the interval is as narrow as asked or the most rounds are done.
CompareResult RunCompare(int rowA, int rowB, const CompareSettings& settings, TimingObserver& observer);
