/*
 * Writes and reads the fields of the conversation's own records, one Put and one Get for each
 * kind. A Put appends to a RecordWriter that already has its type, and a Get goes on from where
 * the RecordReader stands, so both sides of a pair must keep the same order and widths. Values
 * that do not fit raise EFailure, which GreetingIn alone turns into an unset result.
 */
#include "runner/RunnerRecords.h"

void PutHello(RecordWriter& record, const RunnerGreeting& greeting) {
  record.U32(greeting.Version).Str(greeting.Program).Str(greeting.WithoutNamespace);
}

RunnerGreeting GetHello(RecordReader& record) {
  RunnerGreeting greeting;
  greeting.Version = record.U32();
  // A runner of another protocol may say the rest otherwise: only the
  // version is read from it.
  if (greeting.Version != RunnerProtocolVersion) return greeting;
  greeting.Program = record.Str();
  greeting.WithoutNamespace = record.Str();
  return greeting;
}

std::optional<RunnerGreeting> GreetingIn(const std::string& payload) {
  try {
    // The constructor itself raises on a payload too short for a type, so it has to stand inside
    // the try.
    RecordReader record(payload);
    if (record.Type() != RunnerRecord::Hello) return std::nullopt;
    RunnerGreeting greeting = GetHello(record);
    // GetHello returns normally for another version, with the texts left at their defaults, so the
    // version has to be checked again here.
    if (greeting.Version != RunnerProtocolVersion) return std::nullopt;
    return greeting;
  } catch (const EFailure&) {
    return std::nullopt;
  }
}

void PutHeartbeat(RecordWriter& record, const RunnerBeat& beat) {
  // Written as exactly 1 or 0, because Flag on the reading side raises on anything else.
  record.U32(beat.Calls).U32(beat.InCall ? 1 : 0).U32(beat.ServingAlive ? 1 : 0);
}

RunnerBeat GetHeartbeat(RecordReader& record) {
  RunnerBeat beat;
  beat.Calls = record.U32();
  beat.InCall = record.Flag();
  beat.ServingAlive = record.Flag();
  return beat;
}

void PutFatalSignal(RecordWriter& record, const FatalNotice& notice) {
  record.I32(notice.Signal).U32(notice.OwnThread ? 1 : 0);
}

FatalNotice GetFatalSignal(RecordReader& record) {
  FatalNotice notice;
  notice.Signal = record.I32();
  notice.OwnThread = record.Flag();
  return notice;
}

void PutFailed(RecordWriter& record, const RunnerFailed& failed) {
  record.U32(static_cast<uint32_t>(failed.Kind)).I32(failed.Signal).Str(failed.Message);
}

RunnerFailed GetFailed(RecordReader& record) {
  RunnerFailed failed;
  const uint32_t kind = record.U32();
  // Checked while still a plain number, so that no RunnerFailureKind without a name gets to the
  // callers.
  if (kind != static_cast<uint32_t>(RunnerFailureKind::ProcessorFault) &&
      kind != static_cast<uint32_t>(RunnerFailureKind::Failure))
    throw EFailure("a failure record holds an unknown kind (" + std::to_string(kind) + ")");
  failed.Kind = static_cast<RunnerFailureKind>(kind);
  failed.Signal = record.I32();
  failed.Message = record.Str();
  return failed;
}

void PutText(RecordWriter& record, const std::string& text) { record.Str(text); }

std::string GetText(RecordReader& record) { return record.Str(); }

void PutTimeRequest(RecordWriter& record, const TimeRequest& request) {
  // The Time case in runner/RunnerRequests.cpp reads these fields one by one instead of through
  // GetTimeRequest; a change of order or width must be made there too.
  record.Str(request.Row).I64(request.Frequency).I32(request.Nice);
}

TimeRequest GetTimeRequest(RecordReader& record) {
  TimeRequest request;
  request.Row = record.Str();
  request.Frequency = record.I64();
  request.Nice = record.I32();
  return request;
}

void PutStableRequest(RecordWriter& record, const StableRequest& request) {
  // The TimeStable case in runner/RunnerRequests.cpp also reads these fields by hand, in this
  // order.
  record.Str(request.Row).I64(request.Frequency).I32(request.Nice).F64(request.Budget.Seconds);
  record.U32(static_cast<uint32_t>(request.Budget.MostBudgets)).U32(static_cast<uint32_t>(request.Helpers.size()));
  for (int helper : request.Helpers) record.I32(helper);
}

StableRequest GetStableRequest(RecordReader& record) {
  StableRequest request;
  request.Row = record.Str();
  request.Frequency = record.I64();
  request.Nice = record.I32();
  request.Budget.Seconds = record.F64();
  request.Budget.MostBudgets = static_cast<int>(record.U32());
  // Count refuses a number the rest of the record cannot hold before the vector grows: with 8
  // bytes left, at most 2 helpers of 4 bytes.
  request.Helpers.resize(record.Count(sizeof(int32_t)));
  for (int& helper : request.Helpers) helper = record.I32();
  return request;
}
