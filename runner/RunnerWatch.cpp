#include "runner/RunnerWatch.h"

#include <cstdio>

#include "candidates/CandidateRegistry.h"
#include "platform/GuardedCall.h"

std::string SecondsText(double seconds) {
  char text[32];
  if (seconds == static_cast<double>(static_cast<long>(seconds)))
    std::snprintf(text, sizeof text, "%ld s", static_cast<long>(seconds));
  else
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

RequestWatch::RequestWatch(const RunnerLimits& limits, std::string threadEnded)
    : limits_(limits),
      threadEnded_(std::move(threadEnded)),
      callLimit_(CandidateTimeoutSeconds() + WatchdogGraceSeconds) {}

std::optional<RecordReader> RequestWatch::Take(RecordReader& record, double seconds,
                                               const std::function<void(RecordReader&)>& onRecord,
                                               const std::function<bool()>& answerWaiting) {
  switch (record.Type()) {
    case RunnerRecord::Heartbeat: {
      const uint32_t nowCalls = record.U32();
      inCall_ = record.U32() != 0;
      const bool alive = record.U32() != 0;
      lastBeat_ = seconds;
      if (!haveBeat_ || nowCalls != calls_) {
        // Over the budget, unless the answer is waiting already.
        if (haveBeat_ && limits_.BudgetSeconds > 0 && !limits_.Initialisation && seconds > limits_.BudgetSeconds &&
            !(answerWaiting && answerWaiting()))
          throw ERunnerFailure("too slow: its " + limits_.What + " did not finish within " +
                               SecondsText(limits_.BudgetSeconds) +
                               " (its calls return, but too slowly; see --row-time-limit)");
        calls_ = nowCalls;
        callsMoved_ = seconds;
        haveBeat_ = true;
      }
      if (!alive) throw ERunnerFailure("ended the thread that called it (" + threadEnded_ + ") and so its runner process");
      return std::nullopt;
    }
    case RunnerRecord::FatalSignal: {
      record.I32();
      faultOnStartedThread_ = record.U32() == 0;
      return std::nullopt;
    }
    case RunnerRecord::Broken: throw ERunnerFailure(record.Str());
    case RunnerRecord::StringTimed:
      if (onRecord) onRecord(record);
      return std::nullopt;
    default: return record;
  }
}

void RequestWatch::Judge(double seconds) const {
  if (limits_.Initialisation && seconds > limits_.BudgetSeconds)
    throw ERunnerFailure("its initialisation did not finish within " + SecondsText(limits_.BudgetSeconds));
  if (inCall_ && seconds - callsMoved_ > callLimit_)
    throw ERunnerFailure("Candidate did not return within " + std::to_string(CandidateTimeoutSeconds()) +
                         " s (and its runner process did not end the call)");
  if (seconds - lastBeat_ > HeartbeatSilenceSeconds)
    throw ERunnerFailure("its runner process stopped answering for " + SecondsText(HeartbeatSilenceSeconds));
}
