#include "runner/RunnerRequests.h"

#include <cstdint>
#include <vector>

#include "benchmark/BenchmarkStrings.h"
#include "benchmark/RowTiming.h"
#include "benchmark/StableFigure.h"
#include "candidates/CandidateLoader.h"
#include "candidates/CandidateRegistry.h"
#include "platform/FaultGuard.h"
#include "platform/GuardedCall.h"
#include "runner/RunnerRecords.h"
#include "runner/VerdictRecords.h"
#include "validation/RowValidation.h"
#include "validation/ValidationSuite.h"

std::atomic<int> RunnerHeartbeatMilliseconds{250};

namespace {

class TimingBeat {
 public:
  TimingBeat() { RunnerHeartbeatMilliseconds.store(1000); }
  ~TimingBeat() { RunnerHeartbeatMilliseconds.store(250); }
};

RecordWriter FailedRecord(RunnerFailureKind kind, int32_t signal, const std::string& text) {
  RecordWriter failed(RunnerRecord::Failed);
  PutFailed(failed, {kind, signal, text});
  return failed;
}

// The answer to a request that ran a routine: a Failed record for what the
// routine raised, in the same words as in the tool's own process.
template <class Run>
RecordWriter Answer(Run&& run) {
  try {
    return run();
  } catch (const EProcessorFault& e) {
    return FailedRecord(RunnerFailureKind::ProcessorFault, e.Signal(), e.what());
  } catch (const std::exception& e) {
    return FailedRecord(RunnerFailureKind::Failure, 0, e.what());
  }
}

RecordWriter LoadRefused(const std::exception& e) {
  RecordWriter refused(RunnerRecord::LoadRefused);
  PutText(refused, e.what());
  return refused;
}

RecordWriter Serve(RecordReader& request, const RunnerRequestHooks& hooks) {
  switch (request.Type()) {
    case RunnerRecord::Load: {
      const std::string file = GetText(request);
      try {
        const std::vector<LoadedCandidate> loaded = LoadCandidateFile(file);
        AddCandidateRows(loaded);
        std::vector<LoadedRowPlace> places;
        for (const LoadedCandidate& row : loaded)
          places.push_back({row.Name, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(row.Entry))});
        RecordWriter answer(RunnerRecord::Loaded);
        PutLoaded(answer, places);
        return answer;
      } catch (const ECandidateInitialisationFault& e) {
        if (!hooks.InitialisationFault) return LoadRefused(e);
        hooks.InitialisationFault(e, file);
        throw;
      } catch (const std::exception& e) {
        return LoadRefused(e);
      }
    }
    case RunnerRecord::Validate: {
      const std::string name = GetText(request);
      RecordWriter answer = Answer([&] {
        ValidateRow(InProcessValidation(), RowAt(hooks.SelectRow(name)));
        return RecordWriter(RunnerRecord::Validated);
      });
      // A fault leaves the outcome as the tests before it left it, as here.
      // The field starts as the window's Validate starts it.
      ValidationOutcome outcome = LastValidationOutcome();
      if (!outcome.Field.HasText()) outcome.Field.SetText("");
      if (outcome.Field.Mark() == FieldMark::Unchanged) outcome.Field.SetMark(FieldMark::Cleared);
      PutOutcome(answer, outcome);
      return answer;
    }
    case RunnerRecord::Check: {
      const std::string name = GetText(request);
      return Answer([&] {
        RecordWriter answer(RunnerRecord::Checked);
        PutChecked(answer, CheckRow(InProcessValidation(), RowAt(hooks.Row(name))));
        return answer;
      });
    }
    case RunnerRecord::CheckStrings: {
      const std::string name = GetText(request);
      return Answer([&] {
        NeedRunnerBenchmarkStrings();
        const RowUnderTest row = RowAt(hooks.SelectRow(name));
        RecordWriter answer(RunnerRecord::WrongOnStrings);
        PutMismatch(answer, FirstWrongResultOfRow(InProcessValidation(), row, BenchmarkStrings));
        return answer;
      });
    }
    case RunnerRecord::Time: {
      const TimeRequest asked = GetTimeRequest(request);
      return Answer([&] {
        hooks.TakeNice(asked.Nice);
        NeedRunnerBenchmarkStrings();
        const RowUnderTest row = RowAt(hooks.SelectRow(asked.Row));
        const TimingBeat slower;
        FaultGuard guard;
        // Each string's figure as it comes, for the window's chart, then the
        // row's record: its figure, or the failure that ended the run. The
        // address is the tool's to give (the one its list shows).
        auto send = hooks.Send;
        const TimedRow timed = TimeRowRecord(InProcessTiming(), row, asked.Frequency, [send](int stringNumber, double figure) {
          RecordWriter point(RunnerRecord::StringTimed);
          PutStringTimed(point, {stringNumber, figure});
          send(point);
        });
        RecordWriter answer(RunnerRecord::Timed);
        PutTimedRow(answer, timed);
        return answer;
      });
    }
    case RunnerRecord::TimeStable: {
      const StableRequest asked = GetStableRequest(request);
      return Answer([&] {
        hooks.TakeNice(asked.Nice);
        NeedRunnerBenchmarkStrings();
        const RowUnderTest row = RowAt(hooks.SelectRow(asked.Row));
        const TimingBeat slower;
        FaultGuard guard;
        // As measured: the process that runs the command puts it at its level.
        RecordWriter answer(RunnerRecord::StableTimed);
        PutStableTimed(answer, InProcessTiming().Stable(row, asked.Frequency, asked.Budget, asked.Helpers));
        return answer;
      });
    }
    default:
      throw EFailure("the runner process got a request it does not know (" +
                     std::to_string(static_cast<unsigned>(request.Type())) + ")");
  }
}

}  // namespace

int RunnerRowNamed(const std::string& name) {
  for (int row = 0; row < CandidateRowCount(); ++row)
    if (CandidateRowAt(row).Name == name) return row;
  throw EFailure("the runner process has no row named " + name);
}

void NeedRunnerBenchmarkStrings() {
  if (static_cast<int>(BenchmarkStrings.size()) != BenchmarkStringCount) BuildBenchmarkStrings();
}

RecordWriter AnswerRunnerRequest(RecordReader& request, const RunnerRequestHooks& hooks) {
  try {
    return Serve(request, hooks);
  } catch (const std::exception& e) {
    return FailedRecord(RunnerFailureKind::Failure, 0, e.what());
  }
}

RecordWriter RunnerHello(const std::string& withoutNamespace) {
  RecordWriter hello(RunnerRecord::Hello);
  RunnerGreeting greeting;
  greeting.WithoutNamespace = withoutNamespace;
  PutHello(hello, greeting);
  return hello;
}
