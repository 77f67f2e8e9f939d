// The runner's side on Windows: greets, then answers the tool's requests one
// at a time, as the Linux runner does, with a heartbeat four times a second
// (the calls made, whether one runs, whether the serving thread is alive).
// Windows has no fork to refuse and no signal state to check after a
// request; a process a routine starts ends with the runner's job.
//
// The requests are served as in runner/RunnerService.cpp; keep the two in
// step.
#include "runner/RunnerService.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "benchmark/BenchmarkStrings.h"
#include "benchmark/RowTiming.h"
#include "benchmark/StableFigure.h"
#include "candidates/CandidateLoader.h"
#include "candidates/CandidateRegistry.h"
#include "platform/ExitCodes.h"
#include "platform/FaultGuard.h"
#include "platform/GuardedCall.h"
#include "runner/RunnerProtocol.h"
#include "runner/VerdictRecords.h"
#include "validation/RowValidation.h"
#include "validation/ValidationSuite.h"

namespace {

int streamFd = -1;
std::mutex sendMutex;
HANDLE servingThread = nullptr;
const volatile RecoveryPoint* servingPoint = nullptr;

void Send(RecordWriter& record) {
  std::lock_guard<std::mutex> lock(sendMutex);
  if (!SendFrame(streamFd, record.Frame())) ExitProcess(ExitSuccess);  // the tool is gone
}

// Said right before an unhandled fault ends the runner: on which thread.
void NoteFatalSignal(int signal) {
  RecordWriter fatal(RunnerRecord::FatalSignal);
  const bool own = GetCurrentThreadId() == GetThreadId(servingThread);
  fatal.I32(signal).U32(own ? 1 : 0);
  Send(fatal);
}

// Once a second while a timing request runs, so that the beat disturbs the
// measurement less; four times a second otherwise.
std::atomic<int> heartbeatMilliseconds{250};
class TimingBeat {
 public:
  TimingBeat() { heartbeatMilliseconds.store(1000); }
  ~TimingBeat() { heartbeatMilliseconds.store(250); }
};

[[noreturn]] void RunHeartbeat() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(heartbeatMilliseconds.load()));
    RecordWriter beat(RunnerRecord::Heartbeat);
    const bool alive = WaitForSingleObject(servingThread, 0) == WAIT_TIMEOUT;
    beat.U32(servingPoint->Calls).U32(servingPoint->Esp != 0 ? 1 : 0).U32(alive ? 1 : 0);
    Send(beat);
  }
}

int RowNamed(const std::string& name) {
  for (int row = 0; row < CandidateRowCount(); ++row)
    if (CandidateRowAt(row).Name == name) return row;
  throw EFailure("the runner process has no row named " + name);
}

template <class Run>
RecordWriter Answer(Run&& run) {
  try {
    return run();
  } catch (const EProcessorFault& e) {
    RecordWriter failed(RunnerRecord::Failed);
    failed.U32(static_cast<uint32_t>(RunnerFailureKind::ProcessorFault)).I32(e.Signal()).Str(e.what());
    return failed;
  } catch (const std::exception& e) {
    RecordWriter failed(RunnerRecord::Failed);
    failed.U32(static_cast<uint32_t>(RunnerFailureKind::Failure)).I32(0).Str(e.what());
    return failed;
  }
}

// Timing runs at the priority the tool's thread has (as a nice value).
void TakeNice(int nice) {
  SetThreadPriority(GetCurrentThread(), nice <= -2 ? THREAD_PRIORITY_HIGHEST : nice >= 2 ? THREAD_PRIORITY_LOWEST : -nice);
}

void NeedBenchmarkStrings() {
  if (static_cast<int>(BenchmarkStrings.size()) != BenchmarkStringCount) BuildBenchmarkStrings();
}

RecordWriter Serve(RecordReader& request) {
  switch (request.Type()) {
    case RunnerRecord::Load: {
      const std::string file = request.Str();
      try {
        const std::vector<LoadedCandidate> loaded = LoadCandidateFile(file);
        AddCandidateRows(loaded);
        RecordWriter answer(RunnerRecord::Loaded);
        answer.U32(static_cast<uint32_t>(loaded.size()));
        for (const LoadedCandidate& row : loaded)
          answer.Str(row.Name).U32(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(row.Entry)));
        return answer;
      } catch (const std::exception& e) {
        RecordWriter refused(RunnerRecord::LoadRefused);
        refused.Str(e.what());
        return refused;
      }
    }
    case RunnerRecord::Validate: {
      const std::string name = request.Str();
      RecordWriter answer = Answer([&] {
        SelectCandidate(RowNamed(name));
        ValidateSelectedRow();
        return RecordWriter(RunnerRecord::Validated);
      });
      ValidationOutcome outcome = LastValidationOutcome();
      if (!outcome.Field.HasText()) outcome.Field.SetText("");
      if (outcome.Field.Mark() == FieldMark::Unchanged) outcome.Field.SetMark(FieldMark::Cleared);
      PutOutcome(answer, outcome);
      return answer;
    }
    case RunnerRecord::Check: {
      const std::string name = request.Str();
      return Answer([&] {
        const StrictCheckResult result = CheckRow(RowNamed(name));
        RecordWriter answer(RunnerRecord::Checked);
        answer.U32(result.Passed ? 1 : 0).U32(result.Probes).Str(result.Failure);
        return answer;
      });
    }
    case RunnerRecord::CheckStrings: {
      const std::string name = request.Str();
      return Answer([&] {
        NeedBenchmarkStrings();
        SelectCandidate(RowNamed(name));
        RecordWriter answer(RunnerRecord::WrongOnStrings);
        PutMismatch(answer, FirstWrongResultOfSelectedRow(BenchmarkStrings));
        return answer;
      });
    }
    case RunnerRecord::Time: {
      const std::string name = request.Str();
      const int64_t frequency = request.I64();
      const int nice = request.I32();
      return Answer([&] {
        TakeNice(nice);
        NeedBenchmarkStrings();
        SelectCandidate(RowNamed(name));
        const TimingBeat slower;
        FaultGuard guard;
        const TimedRow row = TimeSelectedRowRecord(frequency, [](int stringNumber, double figure) {
          RecordWriter point(RunnerRecord::StringTimed);
          point.U32(static_cast<uint32_t>(stringNumber)).F64(figure);
          Send(point);
        });
        RecordWriter answer(RunnerRecord::Timed);
        PutTimedRow(answer, row);
        return answer;
      });
    }
    case RunnerRecord::TimeStable: {
      const std::string name = request.Str();
      const int64_t frequency = request.I64();
      const int nice = request.I32();
      StableBudget budget;
      budget.Seconds = request.F64();
      budget.MostBudgets = static_cast<int>(request.U32());
      std::vector<int> helpers(request.U32());
      for (int& helper : helpers) helper = request.I32();
      return Answer([&] {
        TakeNice(nice);
        NeedBenchmarkStrings();
        SelectCandidate(RowNamed(name));
        const TimingBeat slower;
        FaultGuard guard;
        const StableFigure figure = TimeStableFigure(frequency, budget, helpers);
        RecordWriter answer(RunnerRecord::StableTimed);
        answer.F64(figure.Total).U32(static_cast<uint32_t>(figure.Passes)).U32(static_cast<uint32_t>(figure.Stretches));
        answer.U32(figure.ErrorPercent ? 1 : 0).F64(figure.ErrorPercent.value_or(0)).U32(figure.Settled ? 1 : 0);
        answer.F64(figure.Seconds).U32(static_cast<uint32_t>(figure.Budgets)).U32(static_cast<uint32_t>(figure.Points.size()));
        for (double point : figure.Points) answer.F64(point);
        answer.U32(figure.ReferenceNs ? 1 : 0).F64(figure.ReferenceNs.value_or(0));
        return answer;
      });
    }
    default:
      throw EFailure("the runner process got a request it does not know (" +
                     std::to_string(static_cast<unsigned>(request.Type())) + ")");
  }
}

}  // namespace

int ServeRunnerRequests(int fd, const std::string& withoutNamespace) {
  streamFd = fd;
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &servingThread, SYNCHRONIZE, FALSE, 0);
  InstallFaultHandlers();
  servingPoint = &CurrentRecoveryPoint;
  SetFatalFaultNotice(NoteFatalSignal);
  RecordWriter hello(RunnerRecord::Hello);
  hello.U32(RunnerProtocolVersion).Str("charpos runner").Str(withoutNamespace);
  Send(hello);
  std::thread(RunHeartbeat).detach();

  std::string payload;
  for (;;) {
    try {
      if (!ReceiveFrame(fd, payload)) return ExitSuccess;
    } catch (const std::exception&) {
      return ExitFailure;
    }
    RecordReader request(payload);
    if (request.Type() == RunnerRecord::Quit) return ExitSuccess;
    RecordWriter answer(RunnerRecord::Failed);
    try {
      answer = Serve(request);
    } catch (const std::exception& e) {
      answer = RecordWriter(RunnerRecord::Failed);
      answer.U32(static_cast<uint32_t>(RunnerFailureKind::Failure)).I32(0).Str(e.what());
    }
    Send(answer);
  }
}
