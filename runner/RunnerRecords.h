#pragma once
// The records of the conversation itself as record fields, each written by
// its Put and read by its Get, on both systems: the runner's greeting, its
// heartbeat, a fault's notice, a request's failure, the records of one text,
// and the tool's timing requests. What a row gives (verdicts, figures, the
// file's rows) is in runner/VerdictRecords.h.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "benchmark/StableFigure.h"
#include "runner/RunnerProtocol.h"

// Hello: the protocol the runner speaks, what it is, and why it has no
// user namespace of its own (empty when it has one).
struct RunnerGreeting {
  uint32_t Version = RunnerProtocolVersion;
  std::string Program = "charpos runner";
  std::string WithoutNamespace;
};
void PutHello(RecordWriter& record, const RunnerGreeting& greeting);
RunnerGreeting GetHello(RecordReader& record);
// The greeting in a runner's first frame; unset when that frame is no whole
// Hello of this protocol.
std::optional<RunnerGreeting> GreetingIn(const std::string& payload);

// Heartbeat: how far the serving thread's guarded calls have got.
struct RunnerBeat {
  uint32_t Calls = 0;        // guarded calls made so far
  bool InCall = false;       // one is running now
  bool ServingAlive = true;  // the serving thread still runs
};
void PutHeartbeat(RecordWriter& record, const RunnerBeat& beat);
RunnerBeat GetHeartbeat(RecordReader& record);

// FatalSignal: said right before an unhandled fault ends the runner.
struct FatalNotice {
  int32_t Signal = 0;
  bool OwnThread = false;  // on a thread of the runner's own, not one a routine started
};
void PutFatalSignal(RecordWriter& record, const FatalNotice& notice);
FatalNotice GetFatalSignal(RecordReader& record);

// Failed: what went wrong in a request, raised again in the tool as it was
// raised in the runner. After Validate the suite's outcome follows
// (PutOutcome). Reading refuses a kind it does not know.
struct RunnerFailed {
  RunnerFailureKind Kind = RunnerFailureKind::Failure;
  int32_t Signal = 0;  // the fault's signal, for ProcessorFault
  std::string Message;
};
void PutFailed(RecordWriter& record, const RunnerFailed& failed);
RunnerFailed GetFailed(RecordReader& record);

// The records that hold one text and nothing else: LoadRefused (the
// loader's message), Broken (what the routine left changed), and the
// requests Load (the file), Validate, Check and CheckStrings (the row).
void PutText(RecordWriter& record, const std::string& text);
std::string GetText(RecordReader& record);

// Time: the row, the tool's counter frequency, and the nice value of the
// tool's thread, which the runner takes for the run.
struct TimeRequest {
  std::string Row;
  int64_t Frequency = 0;
  int32_t Nice = 0;
};
void PutTimeRequest(RecordWriter& record, const TimeRequest& request);
TimeRequest GetTimeRequest(RecordReader& record);

// TimeStable: as Time, with the budget and the helper processors.
struct StableRequest {
  std::string Row;
  int64_t Frequency = 0;
  int32_t Nice = 0;
  StableBudget Budget;
  std::vector<int> Helpers;
};
void PutStableRequest(RecordWriter& record, const StableRequest& request);
StableRequest GetStableRequest(RecordReader& record);
