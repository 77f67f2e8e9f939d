#include "runner/RunnerRows.h"

#include <fnmatch.h>

#include <map>
#include <memory>
#include <optional>

#include "benchmark/RowTiming.h"
#include "candidates/CandidateLoader.h"
#include "candidates/CandidateRegistry.h"
#include "platform/FaultGuard.h"
#include "platform/ThreadPriority.h"
#include "runner/RunnerProcess.h"
#include "runner/VerdictRecords.h"
#include "validation/RowValidation.h"
#include "validation/ValidationSuite.h"

#include <sys/resource.h>

#include <cerrno>

namespace {

double rowTimeLimit = DefaultRowTimeLimitSeconds;
std::function<void(const std::string&, const std::string&)> failureNotice;
int failureCount = 0;

// One file (or the twins of built-ins, with no file).
struct RunnerFile {
  std::string File;  // empty: built-in rows, nothing to load
  std::optional<std::string> InitialisationFailure;
};

// Every row has a runner of its own, so that nothing a routine leaves behind
// in its process (memory it wrote over, say) can reach another row's
// results or figures. It is kept for the row's later requests while it
// serves well: the timing runs of a row then find their caches as warm as in
// the tool's own process.
struct RunnerRow {
  size_t File;
  std::string Name;  // the row's name in the runner
  std::unique_ptr<RunnerProcess> Process;
  uint64_t LastUse = 0;
};

// Idle runners beyond this many are ended, the longest unused first.
constexpr size_t KeptRunners = 8;
uint64_t useCounter = 0;

std::vector<RunnerFile>& Files() {
  static auto* files = new std::vector<RunnerFile>;
  return *files;
}
std::map<std::string, RunnerRow>& Rows() {
  static auto* rows = new std::map<std::string, RunnerRow>;
  return *rows;
}

// Loads the file in the runner; the rows it reports, or the reason it could
// not. A file the loader refuses (LoadRefused) raises EFailure.
std::vector<std::pair<std::string, uint32_t>> LoadIn(RunnerProcess& process, const std::string& file) {
  RecordWriter load(RunnerRecord::Load);
  load.Str(file);
  RunnerLimits limits;
  limits.BudgetSeconds = InitialisationLimitSeconds;
  limits.Initialisation = true;
  limits.What = "initialisation";
  RecordReader answer = process.Exchange(load, limits);
  if (answer.Type() == RunnerRecord::LoadRefused) throw EFailure(answer.Str());
  if (answer.Type() != RunnerRecord::Loaded) throw ERunnerFailure("its runner process answered the load out of turn");
  std::vector<std::pair<std::string, uint32_t>> rows(answer.U32());
  for (auto& row : rows) {
    row.first = answer.Str();
    row.second = answer.U32();
  }
  return rows;
}

void EndIdleRunners(const RunnerRow& keep) {
  for (;;) {
    size_t running = 0;
    RunnerRow* oldest = nullptr;
    for (auto& [name, row] : Rows()) {
      if (!row.Process || &row == &keep) continue;
      ++running;
      if (!oldest || row.LastUse < oldest->LastUse) oldest = &row;
    }
    if (running < KeptRunners || !oldest) return;
    oldest->Process.reset();
  }
}

// The row's running runner, started (and the file loaded) when there is
// none.
RunnerProcess& ProcessFor(RunnerRow& row) {
  RunnerFile& file = Files()[row.File];
  if (file.InitialisationFailure) throw ERunnerFailure(*file.InitialisationFailure);
  row.LastUse = ++useCounter;
  if (row.Process && row.Process->StillRunning()) return *row.Process;
  EndIdleRunners(row);
  row.Process = std::make_unique<RunnerProcess>();
  if (!file.File.empty()) {
    try {
      LoadIn(*row.Process, file.File);
    } catch (const ERunnerFailure& e) {
      row.Process.reset();
      file.InitialisationFailure = e.what();
      throw;
    } catch (const std::exception& e) {
      // It loaded before and does not now: the file changed under the tool.
      row.Process.reset();
      throw ERunnerFailure(e.what());
    }
  }
  return *row.Process;
}

RunnerRow& RowOf(int row) {
  const std::string& name = CandidateRowAt(row).Name;
  const auto found = Rows().find(name);
  if (found == Rows().end()) throw EFailure(name + " has no runner process");
  return found->second;
}

// A Failed answer raised as the routine raised it in the runner; what
// follows the message in the record goes to `rest` first.
[[noreturn]] void RaiseFailed(RecordReader& answer, const std::function<void(RecordReader&)>& rest) {
  const auto kind = static_cast<RunnerFailureKind>(answer.U32());
  const int signal = answer.I32();
  const std::string message = answer.Str();
  if (rest) rest(answer);
  if (kind == RunnerFailureKind::ProcessorFault) throw EProcessorFault(signal, message);
  throw EFailure(message);
}

// One request for a row: its answer of type `expected`. Any failure of the
// runner is said to the notice and raised.
template <class Use>
auto Ask(int row, RecordWriter& request, const RunnerLimits& limits, RunnerRecord expected, Use&& use,
         const std::function<void(RecordReader&)>& onRecord = {},
         const std::function<void(RecordReader&)>& afterFailure = {}) {
  RunnerRow& r = RowOf(row);
  try {
    RunnerProcess& process = ProcessFor(r);
    RecordReader answer = process.Exchange(request, limits, onRecord);
    if (answer.Type() == RunnerRecord::Failed) {
      // A routine that faulted may have written anywhere before it did; its
      // next request gets a fresh process.
      r.Process.reset();
      RaiseFailed(answer, afterFailure);
    }
    if (answer.Type() != expected) {
      r.Process.reset();
      throw ERunnerFailure("its runner process answered out of turn");
    }
    return use(answer);
  } catch (const ERunnerFailure& e) {
    if (r.Process && !r.Process->Running()) r.Process.reset();
    ++failureCount;
    if (failureNotice) failureNotice(CandidateRowAt(row).Name, e.what());
    throw;
  }
}

int CurrentNiceValue() {
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, 0);
  return errno == 0 ? nice : 0;
}

ValidationOutcome ValidateIn(int row) {
  RecordWriter request(RunnerRecord::Validate);
  request.Str(RowOf(row).Name);
  RunnerLimits limits{rowTimeLimit, "validation", false};
  // The outcome as the suite left it: after its end, or after the fault
  // (then kept as the latest, as the suite keeps it here).
  const auto takeOutcome = [](RecordReader& answer) {
    ValidationOutcome outcome = GetOutcome(answer);
    SetLastValidationOutcome(outcome);
    return outcome;
  };
  return Ask(
      row, request, limits, RunnerRecord::Validated, takeOutcome, {},
      [&](RecordReader& answer) { takeOutcome(answer); });
}

std::optional<ProbeMismatch> WrongOnStringsIn(int row) {
  RecordWriter request(RunnerRecord::CheckStrings);
  request.Str(RowOf(row).Name);
  RunnerLimits limits{rowTimeLimit, "check on the benchmark strings", false};
  return Ask(row, request, limits, RunnerRecord::WrongOnStrings, [](RecordReader& answer) { return GetMismatch(answer); });
}

StrictCheckResult CheckIn(int row) {
  RecordWriter request(RunnerRecord::Check);
  request.Str(RowOf(row).Name);
  RunnerLimits limits{rowTimeLimit, "strict check", false};
  return Ask(row, request, limits, RunnerRecord::Checked, [](RecordReader& answer) {
    StrictCheckResult result;
    result.Passed = answer.U32() != 0;
    result.Probes = answer.U32();
    result.Failure = answer.Str();
    return result;
  });
}

TimedRow TimeIn(int row, int64_t frequency, const StringTimedHandler& onStringTimed) {
  RecordWriter request(RunnerRecord::Time);
  request.Str(RowOf(row).Name).I64(frequency).I32(CurrentNiceValue());
  return Ask(
      row, request, RunnerLimits{}, RunnerRecord::Timed,
      [row](RecordReader& answer) {
        RunnerRow& r = RowOf(row);
        TimedRow timed;
        try {
          timed = GetTimedRow(answer);
        } catch (const EFailure& e) {
          r.Process.reset();
          throw ERunnerFailure(std::string("its runner process sent a broken timing record: ") + e.what());
        }
        // A routine whose run failed may have written anywhere before it
        // did; its next request gets a fresh process.
        if (!timed.Timed) r.Process.reset();
        return timed;
      },
      [&onStringTimed](RecordReader& point) {
        const int stringNumber = static_cast<int>(point.U32());
        const double figure = point.F64();
        if (onStringTimed) onStringTimed(stringNumber, figure);
      });
}

StableFigure StableIn(int row, int64_t frequency, const StableBudget& budget, const std::vector<int>& helpers) {
  RecordWriter request(RunnerRecord::TimeStable);
  request.Str(RowOf(row).Name).I64(frequency).I32(CurrentNiceValue()).F64(budget.Seconds);
  request.U32(static_cast<uint32_t>(budget.MostBudgets));
  request.U32(static_cast<uint32_t>(helpers.size()));
  for (int helper : helpers) request.I32(helper);
  return Ask(row, request, RunnerLimits{}, RunnerRecord::StableTimed, [](RecordReader& answer) {
    StableFigure figure;
    figure.Total = answer.F64();
    figure.Passes = static_cast<int>(answer.U32());
    figure.Stretches = static_cast<int>(answer.U32());
    const bool known = answer.U32() != 0;
    const double error = answer.F64();
    if (known) figure.ErrorPercent = error;
    figure.Settled = answer.U32() != 0;
    figure.Seconds = answer.F64();
    figure.Budgets = static_cast<int>(answer.U32());
    figure.Points.resize(answer.U32());
    for (double& point : figure.Points) point = answer.F64();
    figure.RawTotal = figure.Total;
    const bool referenceKnown = answer.U32() != 0;
    const double referenceNs = answer.F64();
    if (referenceKnown) figure.ReferenceNs = referenceNs;
    return figure;
  });
}

}  // namespace

void SetRowTimeLimitSeconds(double seconds) { rowTimeLimit = seconds; }
double RowTimeLimitSeconds() { return rowTimeLimit; }

std::vector<std::string> LoadCandidateFilesInRunners(const std::vector<std::string>& files) {
  std::vector<std::string> notes;
  for (const std::string& path : files) {
    const std::vector<CandidateSymbol> symbols = CandidateSymbolTableOfFile(path);
    RunnerFile file{path, std::nullopt};
    std::map<std::string, uint32_t> addresses;
    try {
      // A runner of its own only to load it and say where the rows lie;
      // every row then gets one of its own.
      RunnerProcess process;
      for (const auto& [name, address] : LoadIn(process, path)) addresses[name] = address;
    } catch (const ERunnerFailure& e) {
      file.InitialisationFailure = e.what();
      notes.push_back(path + ": " + e.what() + "; its rows fail");
    }
    std::vector<LoadedCandidate> rows;
    for (const CandidateSymbol& symbol : symbols) {
      // Where the runner put it; for a file that did not initialise, the
      // symbol's own offset, which has the same alignment digit.
      const auto found = addresses.find(symbol.Name);
      const uint32_t address = found != addresses.end() ? found->second : symbol.Value;
      rows.push_back({symbol.Name, reinterpret_cast<CharPosFunction>(static_cast<uintptr_t>(address)), path, true});
    }
    AddCandidateRows(rows);
    Files().push_back(std::move(file));
    for (const CandidateSymbol& symbol : symbols) Rows()[symbol.Name] = {Files().size() - 1, symbol.Name, nullptr, 0};
  }
  return notes;
}

int AddRunnerTwins(const std::string& pattern) {
  std::vector<LoadedCandidate> twins;
  for (const CandidateEntry& entry : CandidateTable)
    if (fnmatch(pattern.c_str(), entry.Name, 0) == 0)
      twins.push_back({std::string(entry.Name) + "@runner", entry.Entry, "runner", true});
  if (twins.empty()) return 0;
  AddCandidateRows(twins);
  Files().push_back({"", std::nullopt});
  for (const LoadedCandidate& twin : twins)
    Rows()[twin.Name] = {Files().size() - 1, twin.Name.substr(0, twin.Name.size() - 7), nullptr, 0};
  return static_cast<int>(twins.size());
}

TimingResult RunnerPlace::Time(const RowUnderTest& row, int64_t frequency,
                               const StringTimedHandler& onStringTimed) const {
  const TimedRow timed = TimeIn(row.Index, frequency, onStringTimed);
  if (!timed.Timed) throw EFailure(timed.Failure);
  TimingResult result;
  result.Total = timed.Figure;
  result.Last = timed.Last;
  return result;
}

StableFigure RunnerPlace::Stable(const RowUnderTest& row, int64_t frequency, const StableBudget& budget,
                                 const std::vector<int>& helpers) const {
  return StableIn(row.Index, frequency, budget, helpers);
}

ValidationOutcome RunnerPlace::Validate(const RowUnderTest& row) const { return ValidateIn(row.Index); }

StrictCheckResult RunnerPlace::Check(const RowUnderTest& row) const { return CheckIn(row.Index); }

std::optional<ProbeMismatch> RunnerPlace::WrongOnBenchmarkStrings(const RowUnderTest& row,
                                                                  const std::vector<CountedString>&) const {
  return WrongOnStringsIn(row.Index);
}

const RunnerPlace& RunnerRowPlace() {
  static const RunnerPlace place{};
  return place;
}

void SetRunnerFailureNotice(std::function<void(const std::string& row, const std::string& reason)> notice) {
  failureNotice = std::move(notice);
}

int RunnerFailureCount() { return failureCount; }

void EndRunners() {
  for (auto& [name, row] : Rows()) row.Process.reset();
}

void RemoveRunnerRows() {
  EndRunners();
  Rows().clear();
  Files().clear();
  RemoveAddedCandidateRows();
}
