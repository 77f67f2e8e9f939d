#pragma once
// A second figure beside the benchmark value, in the same units, that moves
// far less when the machine's speed changes under the tool.
//
// On a shared machine the processor runs fast and slow by turns, in phases of
// seconds, and a slow phase can cover all three back-to-back measurements a
// string gets in the timing run. Here each string gets one short measurement
// (4000 'T' + 4000 'X' calls, a tenth of the timing run's) in each of many
// passes over all strings, every pass in its own shuffled order, so a string's
// measurements lie spread over the whole run. The least of them, times ten, is
// the string's count: a slowdown only lengthens measurements, and one fast
// moment per string is enough; short measurements fit into short fast
// moments. The slow phases of one processor of a virtual machine are not
// those of another (the host shares each with other guests on its own
// schedule), so the same passes run at the same moments on two more
// processors as well, and the least is taken over all of them. The figure sums
// 30000 x least seconds / string number, like the value.
//
// The passes go on for a time budget, not a number of passes: a fast
// candidate and a slow one both get the same look at the machine, so the
// fast ones (the ones users tune) are no longer judged on a few seconds. The
// budget is cut into stretches of time; how far the figure would rise if its
// best stretch had not been measured is its uncertainty. When that is more
// than StableSettledPercent, one stretch decided the figure (the machine was
// busy the rest of the time): the figure is "unsettled" and the passes go on
// for another budget, up to StableMostBudgets in all.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "benchmark/TimingCore.h"
#include "candidates/CharPosFunction.h"

// The budget when none is given, in seconds of wall time per figure.
constexpr double DefaultStableBudgetSeconds = 5;
// Stretches of time a budget is cut into for the figure's uncertainty.
constexpr int StableStretchesPerBudget = 4;
// An unsettled figure goes on measuring up to this many budgets in all.
constexpr int StableMostBudgets = 3;
// A figure whose uncertainty is at most this is settled.
constexpr double StableSettledPercent = 1.0;
// Calls per sought character in one measurement; the counts are scaled to the
// timing run's BenchCallCount.
constexpr uint32_t StableCallCount = 4000;
// Processors measuring at the same time, the calling one included.
constexpr int StableProcessorCount = 3;

// The drift reference: a fixed routine of the tool's own (a plain byte scan)
// timed on one fixed benchmark string after every StableReferenceEvery-th
// measurement, on the same thread, so that it meets the machine in the same
// moments as the candidate. Its least time tells how fast the machine was at
// its quiet moments during this figure, whatever the candidate.
constexpr int StableReferenceEvery = 4;
constexpr uint32_t StableReferenceCallCount = 500;  // per sought character
constexpr int StableReferenceString = 64;           // string number 1..255
// The routine, replaceable for tests; the calling contract of the candidates.
extern CharPosFunction StableReference;
// The reference's measurements are dealt round into this many groups (see
// StableFigure::ReferenceNs).
constexpr int StableReferenceGroups = 64;

struct StableBudget {
  double Seconds = DefaultStableBudgetSeconds;  // wall time of one budget
  int MostBudgets = StableMostBudgets;          // 1: never goes on
};

struct StableFigure {
  double Total = 0;            // sum over strings of figure / string number
  std::vector<double> Points;  // per string (1..255 at [0..254]): 30000 x least seconds
  int Passes = 0;              // over all processors, the last unfinished ones included
  int Stretches = 0;           // stretches of time with measurements in them
  // In percent of the figure: how far it rises when the stretch of time that
  // lowers it most is left out (the largest leave-one-out change). Not known
  // with fewer than two stretches: then nothing tells.
  std::optional<double> ErrorPercent;
  bool Settled = false;        // ErrorPercent known and at most StableSettledPercent
  double Seconds = 0;          // wall time measured on the calling thread, by the counter
  int Budgets = 0;             // budgets spent, 1 .. MostBudgets
  // The drift reference's time per call in nanoseconds: its measurements
  // dealt round into StableReferenceGroups groups in the order they were
  // taken (each group then has about one per pass and thread, as a string
  // has), the mean of the groups' leasts. Not known when none was taken or
  // the counter did not move over them.
  std::optional<double> ReferenceNs;
  // The least of all its measurements, for comparison.
  std::optional<double> ReferenceLeastNs;
  // Total before PutAtReferenceLevel scaled it (the same when it did not).
  double RawTotal = 0;
  // What PutAtReferenceLevel multiplied Total and Points by; 1 when not.
  double ReferenceScale = 1;
  // The level PutAtReferenceLevel put the figure at; unset when it did not.
  std::optional<double> Level;
  // The same figure from the calling processor's measurements alone, before
  // any scaling, with its own drift reference and leave-one-out uncertainty:
  // the other estimators a row's figure may be taken by (FigureMethod).
  // Unset when the passes did not say which processor measured what.
  std::optional<double> OwnRawTotal;
  std::vector<double> OwnRawPoints;
  std::optional<double> OwnReferenceNs;
  std::optional<double> OwnErrorPercent;
  // Per processor (the calling one first), its own figure before scaling,
  // for the experiments; empty when not known.
  std::vector<double> ProcessorRawTotals;
  std::vector<int> ProcessorNumbers;  // the processors, -1 where not known
};

// The ways a figure can be taken from one figure's passes: the least over
// all processors or over the calling one's alone, each scaled to the
// reference level or as measured. Which one is steadiest depends on the
// machine and on the kind of code: on some hosts the helpers' processors
// share a cache with noisy neighbours, and a byte scan does not slow down as
// vector or table code does. So a row's figure is taken by the method whose
// figures scatter least over that row's own runs (SteadiestFigureMethod).
enum class FigureMethod { ScaledAll, UnscaledAll, ScaledOwn, UnscaledOwn };
constexpr FigureMethod FigureMethods[] = {FigureMethod::ScaledAll, FigureMethod::UnscaledAll, FigureMethod::ScaledOwn,
                                          FigureMethod::UnscaledOwn};
// "scaled-3", "unscaled-3", "scaled-1", "unscaled-1": scaled or not, and the
// processors measured (`processors` for the all-processor ones; "all" when
// that is not known, 0).
std::string FigureMethodName(FigureMethod method, int processors);
// The figure taken by `method`: Total and Points (and RawTotal, ReferenceScale,
// ErrorPercent) as that method gives them; unset when the figure cannot give
// it (no calling-processor figure, no reference for a scaled own figure).
// A figure that was never put at a reference level is its own scaled one.
std::optional<StableFigure> StableFigureBy(const StableFigure& figure, FigureMethod method);
// The method whose figures scatter least over a row's runs (the standard
// deviation of their logarithms), among those every run can give; ties go
// to the earlier one in FigureMethods. It looks at the scatter alone, never
// at which method gives the lower figure. ScaledAll when fewer than two runs.
FigureMethod SteadiestFigureMethod(const std::vector<StableFigure>& runs);

// The machine's speed at its quiet moments drifts over tens of seconds, by
// more than a figure's own uncertainty: two figures of one candidate a
// minute apart can differ by ten percent while each settled. The drift
// reference, measured in the same moments, drifts alike; so a figure is put
// at one reference level for the whole process: Total and Points are
// multiplied by level / ReferenceNs. The level is the ReferenceNs of the
// first figure that came through with one, and stays for the rest of the
// process, so that every row and run of one command is put on the same
// footing. A figure without a reference is returned as it is. The figure's
// uncertainty and settling stay those of the measurement. Thread-safe.
StableFigure PutAtReferenceLevel(StableFigure figure);
// The level so far, when one was set.
std::optional<double> StableReferenceLevel();
// Forgets the level, so that the next figure sets it again (for tests).
void ForgetStableReferenceLevel();

// The figure's time per call in nanoseconds, averaged over the 255 strings
// and both characters: a point is 30000 x the seconds of 2 x 40000 calls.
double NanosecondsPerCall(const StableFigure& figure);

// Elapsed ticks of every measurement: Elapsed[pass][string number - 1], the
// passes of all processors together; -1 for a string the pass did not reach
// (the last pass of a budget stops when the time is up). Stretch, when not
// empty, has the same shape and gives each measurement's stretch of time
// (0, 1, ...); when empty, every pass is a stretch of its own.
struct StablePasses {
  std::vector<std::vector<int64_t>> Elapsed;
  std::vector<std::vector<int>> Stretch;
  std::vector<int> Processors;  // the helpers' processors, beside the calling one
  std::vector<int64_t> Reference;  // elapsed ticks of every drift reference measurement
  // How many of Elapsed's passes and of Reference's measurements each thread
  // took, in that order (the calling thread first, then Processors' helpers);
  // empty when not known.
  std::vector<int> ThreadPasses;
  std::vector<int> ThreadReferences;
  int CallingProcessor = -1;    // where the calling thread measured; -1 not known
  int64_t Ticks = 0;            // the calling thread's measuring time, in counter ticks
  int Budgets = 1;
};

// Sum over the strings of 30000 x seconds / string number of the least
// counts per string (at StableCallCount calls, scaled to BenchCallCount), with
// each string's 30000 x seconds in *points when given.
double StableTotalOf(const std::vector<int64_t>& least, int64_t frequency, std::vector<double>* points = nullptr);

// The drift reference's time from its measurements, in counter ticks: dealt
// round into `groups` groups in the order taken, the mean of the groups'
// leasts (see StableFigure::ReferenceNs); 0 with no measurement.
double StableReferenceTicks(const std::vector<int64_t>& measurements, size_t groups = StableReferenceGroups);

// The measuring threads of one stretch of time: measure(0) on the calling
// thread and, at the same moment, measure(h + 1) on a thread pinned to each
// of `helpers`, raised to the highest priority, with the calling thread's x87
// control word, ready for guarded calls and inside a FaultGuard of its own
// (the calling thread must be inside one). Each helper is ready before any
// thread starts, so that all measure the same stretch. When all have ended,
// the calling thread's error is raised, else the first helper's.
void MeasureTogether(const std::vector<int>& helpers, const std::function<void(int thread)>& measure);

// The arithmetic alone: per string the least elapsed count over the passes,
// scaled from StableCallCount to BenchCallCount calls and turned into seconds
// at `frequency`; the uncertainty from the stretches. Raises EFailure when
// there are no passes, a pass does not hold one count per string, a string
// was never measured, Stretch does not match Elapsed, or the frequency is not
// positive.
StableFigure StableFigureOf(const StablePasses& passes, int64_t frequency);

// The stretch of time of a measurement that starts `sinceStart` ticks into
// budget number `budget` (0-based), stretches being `stretchTicks` long, at
// most StableStretchesPerBudget per budget.
int StableStretchOf(int budget, int64_t sinceStart, int64_t stretchTicks);

// Order of the strings in each pass on the calling processor (helper 0) or
// on helper h: fixed shuffle sequences, so that two candidates timed one after
// the other see the same orders, and one of their own for each processor, so
// that the processors measure different strings at any one moment.
std::vector<std::vector<int>> StablePassOrders(int passes, int processor = 0);

// Up to `count` processors for helpers: allowed ones other than the calling
// thread's, spread evenly over the allowed list (neighbours are more likely to
// share a core of the host). Fewer, or none, when fewer are allowed.
std::vector<int> StableHelperProcessors(int count = StableProcessorCount - 1);

// Measures CurrentCandidate on the benchmark strings, which must have been
// built: passes, one measurement per string and pass, built like the timing
// run's (counter reads around the bare calls through CurrentCandidate,
// nothing else between them, one guarded region each), on the calling thread
// and, at the same moments, on one thread pinned to each of `helpers`. Each
// thread measures, by the counter at `frequency`, until the budget is spent
// (its first pass always whole, so every string has a count); when the
// figure of all passes so far is not settled, all go on for another budget,
// up to budget.MostBudgets. A stretch is a quarter of the budget, or the
// thread's first pass when that took longer. A candidate that breaks the
// calling contract raises EFailure, a fault inside it EProcessorFault, a
// counter failure EFailure, as in the timing run, whichever thread met it;
// so does a budget that is not positive. Run it inside a FaultGuard.
StablePasses MeasureStablePasses(int64_t frequency, const StableBudget& budget,
                                 const std::vector<int>& helpers = {});

// Both together, with the counter's frequency.
StableFigure TimeStableFigure(int64_t frequency, const StableBudget& budget = {},
                              const std::vector<int>& helpers = StableHelperProcessors());
