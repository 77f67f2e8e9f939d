#pragma once
// How the tool watches one request of a runner process, the same on every
// system: what its heartbeat says, when a call has gone on too long, when
// the budget is used up, and the words for each. The system's own part
// (runner/RunnerProcess.cpp and its Windows counterpart) reads the frames,
// counts the seconds and ends the process.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "runner/RunnerProcess.h"
#include "runner/RunnerProtocol.h"

// Whole seconds when whole, else one decimal: "30 s", "2.5 s".
std::string SecondsText(double seconds);

// How long the runner may stay silent: its heartbeat comes four times a
// second.
constexpr double HeartbeatSilenceSeconds = 5;
// Beyond the runner's own watchdog limit, how long a call may go on before
// the tool ends it itself (the routine may have stopped the watchdog).
constexpr double WatchdogGraceSeconds = 5;
constexpr double HelloSeconds = 10;

class RequestWatch {
 public:
  // `threadEnded` is how the system's way of ending a thread is named in
  // the failure ("the exit system call").
  RequestWatch(const RunnerLimits& limits, std::string threadEnded);

  // Takes one record that came at `seconds` into the request. The answer
  // that ends the request is returned; every other record is dealt with
  // (StringTimed to `onRecord`) and gives nothing. Raises ERunnerFailure
  // with the reason when the record says the request failed; over the
  // budget, only when `answerWaiting` (if any) says no answer came already.
  std::optional<RecordReader> Take(RecordReader& record, double seconds,
                                   const std::function<void(RecordReader&)>& onRecord,
                                   const std::function<bool()>& answerWaiting = {});
  // After a look with no record: raises ERunnerFailure when the request has
  // gone on too long at `seconds` into it.
  void Judge(double seconds) const;
  // Whether the runner said, right before it died, that the fault was on a
  // thread the routine started.
  bool FaultOnStartedThread() const { return faultOnStartedThread_; }

 private:
  std::optional<RecordReader> TakeRecord(RecordReader& record, double seconds,
                                         const std::function<bool()>& answerWaiting);
  const RunnerLimits& limits_;
  std::string threadEnded_;
  double callLimit_;
  double lastBeat_ = 0, callsMoved_ = 0;
  uint32_t calls_ = 0;
  bool inCall_ = false, haveBeat_ = false, faultOnStartedThread_ = false;
};
