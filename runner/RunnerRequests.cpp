/*
 * Carries out one request of the tool inside the runner and builds the record that answers it.
 * AnswerRunnerRequest passes the request to Serve, which reads its fields, finds the row through
 * the caller's hooks, runs the work and writes the result. What a routine raises becomes a Failed
 * record in Answer, and AnswerRunnerRequest does the same for exceptions that leave Serve, so the
 * tool gets an answer either way. Loading comes first, since the other requests name rows that it
 * adds.
 */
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
#include "runner/VerdictRecords.h"
#include "validation/RowValidation.h"
#include "validation/ValidationSuite.h"

// TimingBeat puts this same 250 back after a timing run, so the two numbers must be changed
// together.
std::atomic<int> RunnerHeartbeatMilliseconds{250};

namespace {

// Sets the heartbeat interval to 1000 ms for as long as it lives. The destructor restores it also
// when the run raises. It puts back a fixed 250, not the value found, so an inner one would end
// the slower beat of an outer one.
class TimingBeat {
 public:
  TimingBeat() { RunnerHeartbeatMilliseconds.store(1000); }
  ~TimingBeat() { RunnerHeartbeatMilliseconds.store(250); }
};

// The order kind, signal, text is the one GetFailed reads.
RecordWriter FailedRecord(RunnerFailureKind kind, int32_t signal, const std::string& text) {
  RecordWriter failed(RunnerRecord::Failed);
  failed.U32(static_cast<uint32_t>(kind)).I32(signal).Str(text);
  return failed;
}

// The answer to a request that ran a routine: a Failed record for what the
// routine raised, in the same words as in the tool's own process.
template <class Run>
RecordWriter Answer(Run&& run) {
  // The processor fault has a handler of its own, ahead of the general one, so that its signal
  // travels with the text; other exceptions go with signal 0.
  try {
    return run();
  } catch (const EProcessorFault& e) {
    return FailedRecord(RunnerFailureKind::ProcessorFault, e.Signal(), e.what());
  } catch (const std::exception& e) {
    return FailedRecord(RunnerFailureKind::Failure, 0, e.what());
  }
}

RecordWriter Serve(RecordReader& request, const RunnerRequestHooks& hooks) {
  // Each case reads its fields before it calls Answer. A request cut short therefore raises out of
  // Serve, and AnswerRunnerRequest makes the Failed record.
  switch (request.Type()) {
    case RunnerRecord::Load: {
      const std::string file = request.Str();
      try {
        const std::vector<LoadedCandidate> loaded = LoadCandidateFile(file);
        // The rows are added before the answer is built, so once the tool reads Loaded, later
        // requests can name them.
        AddCandidateRows(loaded);
        RecordWriter answer(RunnerRecord::Loaded);
        answer.U32(static_cast<uint32_t>(loaded.size()));
        for (const LoadedCandidate& row : loaded)
          answer.Str(row.Name).U32(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(row.Entry)));
        return answer;
      } catch (const ECandidateInitialisationFault& e) {
        // Without the hook, a fault during initialisation is answered like any other file that
        // cannot be loaded. With it, the hook is told first; if it returns, the rethrown exception
        // becomes a Failed record in AnswerRunnerRequest rather than LoadRefused.
        if (!hooks.InitialisationFault) {
          RecordWriter refused(RunnerRecord::LoadRefused);
          refused.Str(e.what());
          return refused;
        }
        hooks.InitialisationFault(e, file);
        throw;
      } catch (const std::exception& e) {
        RecordWriter refused(RunnerRecord::LoadRefused);
        refused.Str(e.what());
        return refused;
      }
    }
    case RunnerRecord::Validate: {
      const std::string name = request.Str();
      // The record holds only its type after a run without an exception, or the three failure
      // fields after one; the outcome is appended below in both cases.
      RecordWriter answer = Answer([&] {
        ValidateRow(InProcessValidation(), RowAt(hooks.SelectRow(name)));
        return RecordWriter(RunnerRecord::Validated);
      });
      // A fault leaves the outcome as the tests before it left it, as here.
      // The field starts as the window's Validate starts it.
      ValidationOutcome outcome = LastValidationOutcome();
      // Only a field without text, or with an unchanged mark, is filled in; what the tests have
      // set stays as it is.
      if (!outcome.Field.HasText()) outcome.Field.SetText("");
      if (outcome.Field.Mark() == FieldMark::Unchanged) outcome.Field.SetMark(FieldMark::Cleared);
      PutOutcome(answer, outcome);
      return answer;
    }
    case RunnerRecord::Check: {
      const std::string name = request.Str();
      return Answer([&] {
        const StrictCheckResult result = CheckRow(InProcessValidation(), RowAt(hooks.Row(name)));
        RecordWriter answer(RunnerRecord::Checked);
        answer.U32(result.Passed ? 1 : 0).U32(result.Probes).Str(result.Failure);
        return answer;
      });
    }
    case RunnerRecord::CheckStrings: {
      const std::string name = request.Str();
      return Answer([&] {
        // Needed before the comparison below, which runs the row over these strings.
        NeedRunnerBenchmarkStrings();
        const RowUnderTest row = RowAt(hooks.SelectRow(name));
        RecordWriter answer(RunnerRecord::WrongOnStrings);
        PutMismatch(answer, FirstWrongResultOfRow(InProcessValidation(), row, BenchmarkStrings));
        return answer;
      });
    }
    case RunnerRecord::Time: {
      const std::string name = request.Str();
      const int64_t frequency = request.I64();
      const int nice = request.I32();
      return Answer([&] {
        // Called inside Answer, so that an exception from the hook comes back as a Failed record
        // too.
        hooks.TakeNice(nice);
        NeedRunnerBenchmarkStrings();
        const RowUnderTest row = RowAt(hooks.SelectRow(name));
        const TimingBeat slower;
        FaultGuard guard;
        // Each string's figure as it comes, for the window's chart, then the
        // row's record: its figure, or the failure that ended the run. The
        // address is the tool's to give (the one its list shows).
        auto send = hooks.Send;
        // The callback holds its own copy of the send hook. The StringTimed records go out through
        // it while the run lasts, ahead of the Timed record that ends the request.
        const TimedRow timed = TimeRowRecord(InProcessTiming(), row, frequency, [send](int stringNumber, double figure) {
          RecordWriter point(RunnerRecord::StringTimed);
          point.U32(static_cast<uint32_t>(stringNumber)).F64(figure);
          send(point);
        });
        RecordWriter answer(RunnerRecord::Timed);
        PutTimedRow(answer, timed);
        return answer;
      });
    }
    case RunnerRecord::TimeStable: {
      const std::string name = request.Str();
      const int64_t frequency = request.I64();
      const int nice = request.I32();
      StableBudget budget;
      // The order is that of PutStableRequest: row, frequency, nice value, seconds, most budgets,
      // then the helpers behind their count.
      budget.Seconds = request.F64();
      budget.MostBudgets = static_cast<int>(request.U32());
      std::vector<int> helpers(request.U32());
      for (int& helper : helpers) helper = request.I32();
      return Answer([&] {
        hooks.TakeNice(nice);
        NeedRunnerBenchmarkStrings();
        const RowUnderTest row = RowAt(hooks.SelectRow(name));
        const TimingBeat slower;
        FaultGuard guard;
        // As measured: the process that runs the command puts it at its level.
        const StableFigure figure = InProcessTiming().Stable(row, frequency, budget, helpers);
        RecordWriter answer(RunnerRecord::StableTimed);
        answer.F64(figure.Total).U32(static_cast<uint32_t>(figure.Passes)).U32(static_cast<uint32_t>(figure.Stretches));
        // An optional value goes as a flag and a number, with 0 standing in when it is unset. The
        // reader must go by the flag, since the number alone cannot tell an unset error from one
        // of 0 percent.
        answer.U32(figure.ErrorPercent ? 1 : 0).F64(figure.ErrorPercent.value_or(0)).U32(figure.Settled ? 1 : 0);
        answer.F64(figure.Seconds).U32(static_cast<uint32_t>(figure.Budgets)).U32(static_cast<uint32_t>(figure.Points.size()));
        // The count written just before tells the reader where the points end and the reference
        // begins.
        for (double point : figure.Points) answer.F64(point);
        answer.U32(figure.ReferenceNs ? 1 : 0).F64(figure.ReferenceNs.value_or(0));
        return answer;
      });
    }
    default:
      // Raised out of Serve and turned into a Failed record, so that the tool is told instead of
      // left waiting. Quit has no case above and would end here as well.
      throw EFailure("the runner process got a request it does not know (" +
                     std::to_string(static_cast<unsigned>(request.Type())) + ")");
  }
}

}  // namespace

int RunnerRowNamed(const std::string& name) {
  // Names are compared exactly, and the first match wins should two rows share a name.
  for (int row = 0; row < CandidateRowCount(); ++row)
    if (CandidateRowAt(row).Name == name) return row;
  throw EFailure("the runner process has no row named " + name);
}

void NeedRunnerBenchmarkStrings() {
  // Compares the count instead of keeping a flag: the strings are built when their number is not
  // the expected one, and a later call with the full set costs nothing.
  if (static_cast<int>(BenchmarkStrings.size()) != BenchmarkStringCount) BuildBenchmarkStrings();
}

RecordWriter AnswerRunnerRequest(RecordReader& request, const RunnerRequestHooks& hooks) {
  try {
    return Serve(request, hooks);
  } catch (const std::exception& e) {
    // The signal is 0 and the kind Failure whatever was raised, even for a fault that Serve passed
    // on from loading.
    return FailedRecord(RunnerFailureKind::Failure, 0, e.what());
  }
}

RecordWriter RunnerHello(const std::string& withoutNamespace) {
  RecordWriter hello(RunnerRecord::Hello);
  // The version must stay first: GetHello reads nothing more from a runner whose version differs
  // from its own.
  hello.U32(RunnerProtocolVersion).Str("charpos runner").Str(withoutNamespace);
  return hello;
}
