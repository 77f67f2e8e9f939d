/*
 * Judges one request of a runner from the records the caller hands in and the seconds it passes
 * along; no clock is read here. Take files each record as it comes, and Judge is for the looks
 * that brought none. The two share the time of the last heartbeat, the last call count and the
 * time that count last moved. A request that failed leaves either one as ERunnerFailure.
 */
#include "runner/RunnerWatch.h"

#include <cstdio>

#include "candidates/CandidateRegistry.h"
#include "platform/GuardedCall.h"
#include "runner/RunnerRecords.h"

std::string SecondsText(double seconds) {
  char text[32];
  // Just an exact whole number loses its decimal: 2.04 differs from 2 and comes out as "2.0 s".
  if (seconds == static_cast<double>(static_cast<long>(seconds)))
    std::snprintf(text, sizeof text, "%ld s", static_cast<long>(seconds));
  else
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

// The limits are kept by reference, so the caller's object must outlive the watch. The call limit
// is fixed here: a timeout of 10 s gives 15 s.
RequestWatch::RequestWatch(const RunnerLimits& limits, std::string threadEnded)
    : limits_(limits),
      threadEnded_(std::move(threadEnded)),
      callLimit_(CandidateTimeoutSeconds() + WatchdogGraceSeconds) {}

std::optional<RecordReader> RequestWatch::Take(RecordReader& record, double seconds,
                                               const std::function<void(RecordReader&)>& onRecord,
                                               const std::function<bool()>& answerWaiting) {
  // A string's figure goes to the caller, whose own failures are its own.
  if (record.Type() == RunnerRecord::StringTimed) {
    if (onRecord) onRecord(record);
    return std::nullopt;
  }
  try {
    return TakeRecord(record, seconds, answerWaiting);
  } catch (const ERunnerFailure&) {
    // A failure TakeRecord has already put into words passes unchanged, not wrapped as a broken
    // record.
    throw;
  } catch (const EFailure& e) {
    // Only the runner's own code writes these: one it cannot read is a
    // runner that can no longer be believed.
    throw ERunnerFailure(std::string("its runner process sent a broken record: ") + e.what());
  }
}

std::optional<RecordReader> RequestWatch::TakeRecord(RecordReader& record, double seconds,
                                                     const std::function<bool()>& answerWaiting) {
  switch (record.Type()) {
    case RunnerRecord::Heartbeat: {
      const RunnerBeat beat = GetHeartbeat(record);
      inCall_ = beat.InCall;
      lastBeat_ = seconds;
      // The first beat just sets the starting count. After that the budget is tested only when the
      // count has moved: with a budget of 30 s, a beat at 30.2 s fails the request if the count
      // went from 7 to 8, while an unchanged 7 leaves the matter to Judge's call limit.
      if (!haveBeat_ || beat.Calls != calls_) {
        // Over the budget, unless the answer is waiting already.
        if (haveBeat_ && limits_.BudgetSeconds > 0 && !limits_.Initialisation && seconds > limits_.BudgetSeconds &&
            !(answerWaiting && answerWaiting()))
          throw ERunnerFailure("too slow: its " + limits_.What + " did not finish within " +
                               SecondsText(limits_.BudgetSeconds) +
                               " (its calls return, but too slowly; see --row-time-limit)");
        calls_ = beat.Calls;
        callsMoved_ = seconds;
        haveBeat_ = true;
      }
      if (!beat.ServingAlive) throw ERunnerFailure("ended the thread that called it (" + threadEnded_ + ") and so its runner process");
      return std::nullopt;
    }
    case RunnerRecord::FatalSignal: {
      // Only noted, not raised: the caller asks for it through FaultOnStartedThread once the
      // process has died.
      faultOnStartedThread_ = !GetFatalSignal(record).OwnThread;
      return std::nullopt;
    }
    case RunnerRecord::Broken: throw ERunnerFailure(GetText(record));
    default: return record;
  }
}

void RequestWatch::Judge(double seconds) const {
  if (limits_.Initialisation && seconds > limits_.BudgetSeconds)
    throw ERunnerFailure("its initialisation did not finish within " + SecondsText(limits_.BudgetSeconds));
  // Heartbeats go on while a call hangs, so silence would not show it. With a limit of 15 s and a
  // count that last moved at 3 s, this raises once 18 s have passed.
  if (inCall_ && seconds - callsMoved_ > callLimit_)
    throw ERunnerFailure("Candidate did not return within " + std::to_string(CandidateTimeoutSeconds()) +
                         " s (and its runner process did not end the call)");
  // Before the first beat the silence is counted from the start of the request. Other records do
  // not reset it.
  if (seconds - lastBeat_ > HeartbeatSilenceSeconds)
    throw ERunnerFailure("its runner process stopped answering for " + SecondsText(HeartbeatSilenceSeconds));
}
