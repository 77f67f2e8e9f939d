// The runner's side on Windows: greets, then answers the tool's requests one
// at a time, as the Linux runner does, with a heartbeat four times a second
// (the calls made, whether one runs, whether the serving thread is alive).
// Windows has no fork to refuse and no signal state to check after a
// request; a process a routine starts ends with the runner's job. Nor has it
// a filter per thread: the Linux runner's rule that only its reporter thread
// may use the socket cannot be had here, since every thread of a process,
// a routine's among them, shares its handles and its memory. The records
// go out under one lock, whole, from whichever thread of the runner's has
// one; the tool reads them with the deadlines of runner/RunnerProtocol.h.
//
// What a request does is runner/RunnerRequests.cpp, shared with Linux.
#include "runner/RunnerService.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "candidates/CandidateRegistry.h"
#include "platform/ExitCodes.h"
#include "platform/FaultGuard.h"
#include "platform/GuardedCall.h"
#include "runner/RunnerProtocol.h"
#include "runner/RunnerRecords.h"
#include "runner/RunnerRequests.h"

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
  PutFatalSignal(fatal, {signal, GetCurrentThreadId() == GetThreadId(servingThread)});
  Send(fatal);
}

[[noreturn]] void RunHeartbeat() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(RunnerHeartbeatMilliseconds.load()));
    RecordWriter beat(RunnerRecord::Heartbeat);
    const bool alive = WaitForSingleObject(servingThread, 0) == WAIT_TIMEOUT;
    PutHeartbeat(beat, {servingPoint->Calls, servingPoint->Esp != 0, alive});
    Send(beat);
  }
}

// Timing runs at the priority the tool's thread has (as a nice value).
void TakeNice(int nice) {
  SetThreadPriority(GetCurrentThread(), nice <= -2 ? THREAD_PRIORITY_HIGHEST : nice >= 2 ? THREAD_PRIORITY_LOWEST : -nice);
}

int SelectRow(const std::string& name) {
  const int row = RunnerRowNamed(name);
  SelectCandidate(row);
  return row;
}

// Any row the runner has, each request on its own; a file whose
// constructors faulted is refused as any other.
const RunnerRequestHooks requestHooks{SelectRow, RunnerRowNamed, TakeNice, Send, nullptr};

}  // namespace

int ServeRunnerRequests(int fd, const std::string& withoutNamespace) {
  streamFd = fd;
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &servingThread, SYNCHRONIZE, FALSE, 0);
  InstallFaultHandlers();
  servingPoint = &CurrentRecoveryPoint;
  SetFatalFaultNotice(NoteFatalSignal);
  RecordWriter hello = RunnerHello(withoutNamespace);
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
    RecordWriter answer = AnswerRunnerRequest(request, requestHooks);
    Send(answer);
  }
}
