// The parts of the tool's side of a runner that are the same on every
// system: waiting for the Hello and for a request's answer, frame by frame
// with their deadlines, Ctrl-C looked at every tenth of a second. The
// system's own RunnerProcess.cpp brings the process (starting, ending,
// whether it is stopped) and the bytes that came on its stream
// (TakeBytes).
#include <chrono>
#include <optional>

#include "candidates/CandidateRegistry.h"
#include "platform/GuardedCall.h"
#include "platform/Interrupt.h"
#include "runner/RunnerProcess.h"
#include "runner/RunnerRecords.h"
#include "runner/RunnerWatch.h"

namespace {

using Clock = std::chrono::steady_clock;

// The seconds in which both the tool and its runner could run, added up look
// by look: two looks more than a second apart mean the tool itself was
// stopped (Ctrl-Z), and a look at a stopped runner adds nothing either.
class RunnableSeconds {
 public:
  double Look(bool runnerStopped) {
    const Clock::time_point now = Clock::now();
    const double step = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    if (step < 1.0 && !runnerStopped) total_ += step;
    return total_;
  }

 private:
  Clock::time_point last_ = Clock::now();
  double total_ = 0;
};

}  // namespace

int RunnerProcess::ReadFrame(std::string& payload, double seconds, double wholeWithin) {
  for (;;) {
    try {
      if (frames_.Next(payload, seconds, wholeWithin)) return 1;
    } catch (const EFailure& e) {
      Fail(e.what());
    }
    const int got = TakeBytes(100);
    if (got <= 0) return got;
  }
}

void RunnerProcess::EndIfInterrupted() {
  // Ctrl-C stops the run, not only this row: the runner is ended, and the
  // interrupt leaves as it does between the tool's own tests.
  if (!InterruptRequested()) return;
  const int signal = InterruptSignal();
  End();
  throw EInterrupted{signal};
}

std::string RunnerProcess::AwaitHello(const std::string& program) {
  std::string payload;
  RunnableSeconds counted;
  double seconds = 0;
  for (;;) {
    const int got = ReadFrame(payload, seconds, HelloSeconds);
    if (got > 0) break;
    if (got == 0) Fail("the runner process " + program + " ended at its start: " + RunnerEndText(Reap(), false));
    EndIfInterrupted();
    seconds = counted.Look(Stopped());
    if (seconds > HelloSeconds)
      Fail("the runner process " + program + " did not start within " + SecondsText(HelloSeconds));
  }
  const std::optional<RunnerGreeting> greeting = GreetingIn(payload);
  if (!greeting) Fail("the runner process " + program + " speaks another protocol than this charpos");
  return greeting->WithoutNamespace;
}

RecordReader RunnerProcess::Exchange(RecordWriter& request, const RunnerLimits& limits,
                                     const std::function<void(RecordReader&)>& onRecord) {
  if (pid_ <= 0) throw ERunnerFailure("its runner process has ended");
  faultOnStartedThread_ = false;
  const auto ended = [&] {
    std::string text = RunnerEndText(Reap(), faultOnStartedThread_);
    if (limits.Initialisation) text = "its initialisation " + (text.rfind("killed", 0) == 0 ? "was " + text : text);
    Fail(text);
  };
  if (!SendFrame(fd_, request.Frame())) ended();

  // The limits count the time the runner could run: not while it was
  // stopped (SIGSTOP, Ctrl-Z of its group), nor while the tool itself was.
  RunnableSeconds runnable;
  double counted = 0;
  frames_.NewWait();
  RequestWatch watch(limits, ThreadEndName());
  std::string payload;
  for (;;) {
    const int got = ReadFrame(payload, counted, CandidateTimeoutSeconds() + WatchdogGraceSeconds);
    if (got == 0) ended();
    if (got > 0) {
      RecordReader record(payload);
      std::optional<RecordReader> answer;
      try {
        answer = watch.Take(record, counted, onRecord, [this] { return AnswerWaiting(); });
      } catch (const ERunnerFailure& e) {
        Fail(e.what());
      }
      faultOnStartedThread_ = watch.FaultOnStartedThread();
      if (answer) return std::move(*answer);
    }
    EndIfInterrupted();
    counted = runnable.Look(Stopped());
    if (got > 0) continue;  // more may be waiting: look before judging
    // A record begun is judged by its own deadline: the heartbeats behind
    // it cannot be read until it is whole.
    if (frames_.Partial()) continue;
    try {
      watch.Judge(counted);
    } catch (const ERunnerFailure& e) {
      Fail(e.what());
    }
  }
}

bool RunnerProcess::AnswerWaiting() {
  // Every byte that has come, then whether a frame among them is more than a
  // heartbeat, a string's figure or a notice.
  while (TakeBytes(0) > 0) {
  }
  return frames_.AnswerWaiting();
}
