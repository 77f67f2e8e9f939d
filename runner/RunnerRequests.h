#pragma once
// What a runner does with a request once it has one, the same on every
// system: the records it reads and the answer it builds, the rows it runs,
// the words of a failure. The system's own part (runner/RunnerService.cpp
// and its Windows counterpart) brings the stream, the heartbeat, the
// priority and how a row is taken for a request.
#include <atomic>
#include <string>

#include "runner/RunnerProtocol.h"

class ECandidateInitialisationFault;

struct RunnerRequestHooks {
  // The row a request names, selected for the routines that run on it.
  int (*SelectRow)(const std::string& name);
  // The row a request names, for the strict check (which takes its row).
  int (*Row)(const std::string& name);
  // Timing runs at the priority the tool's thread has (a nice value).
  void (*TakeNice)(int nice);
  // Sends a record at once (a string's figure while the timing runs).
  void (*Send)(RecordWriter& record);
  // When a file's constructors faulted while it loaded; null to refuse the
  // file as for any other failure.
  void (*InitialisationFault)(const ECandidateInitialisationFault& fault, const std::string& file);
};

// The answer to one request other than Quit: a Failed record for whatever
// went wrong, never an exception.
RecordWriter AnswerRunnerRequest(RecordReader& request, const RunnerRequestHooks& hooks);

// The runner's first record.
RecordWriter RunnerHello(const std::string& withoutNamespace);

// The row a request names; an EFailure when the runner has none by that name.
int RunnerRowNamed(const std::string& name);

// The benchmark strings, built the first time a request needs them.
void NeedRunnerBenchmarkStrings();

// A quarter second between beats; while a timing request runs, a second:
// the beat wakes a thread of the process and disturbs the measurement less.
extern std::atomic<int> RunnerHeartbeatMilliseconds;
