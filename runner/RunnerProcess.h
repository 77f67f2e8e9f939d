#pragma once
// The tool's side of one runner process: started by posix_spawn (fork and
// exec: a process that runs Qt is never forked bare) in a process group of
// its own, with its end of a socket pair on descriptor 3; asked one request
// at a time; ended (the whole group killed, the runner reaped) when it is
// destroyed or fails a request. Whatever ends or stops the process while a
// request runs becomes an ERunnerFailure whose text names why.
#include <sys/types.h>

#include <functional>
#include <string>

#include "runner/RunnerProtocol.h"

// How long a request may take.
struct RunnerLimits {
  // The row's budget, 0 for none. When it is used up while the routine's
  // calls still return, the request fails as too slow ("its validation took
  // longer than 30 s; its calls return, but too slowly"); a call that does
  // not return fails as not returning, whatever the budget.
  double BudgetSeconds = 0;
  // What the budget is for, in words ("validation", "strict check").
  std::string What;
  // For loading: the budget ends the request whatever the process does, with
  // the text "its initialisation did not finish within N s".
  bool Initialisation = false;
};

// Why a runner process ended, from its wait status: "ended its process with
// exit code 3", "killed by SIGSEGV", and " in a thread it started" when the
// process said, right before it died, that the fault was on such a thread.
std::string RunnerEndText(int waitStatus, bool faultOnStartedThread);

// The name of a signal, "SIGSEGV"; "signal N" for one without a name here.
std::string SignalNameText(int signal);

class RunnerProcess {
 public:
  // Starts the runner program (RunnerProgramPath) and waits for its
  // Hello. Raises ERunnerFailure when it cannot be started or does not greet.
  RunnerProcess();
  ~RunnerProcess();
  RunnerProcess(const RunnerProcess&) = delete;
  RunnerProcess& operator=(const RunnerProcess&) = delete;

  // Sends `request` and returns the answer that ends it; records that come
  // before it (StringTimed) go to `onRecord`. On failure the process is
  // ended and reaped, and ERunnerFailure says why. A Ctrl-C received
  // meanwhile (platform/Interrupt.h) ends the process too and raises
  // EInterrupted.
  RecordReader Exchange(RecordWriter& request, const RunnerLimits& limits,
                        const std::function<void(RecordReader&)>& onRecord = {});

  // False once the process has ended or was ended.
  bool Running() const { return pid_ > 0; }
  // Running, and the process has not ended in the meantime (between two
  // requests, say by a thread a routine left behind); an ended one is reaped.
  bool StillRunning();
  pid_t Pid() const { return pid_; }

 private:
  [[noreturn]] void Fail(const std::string& reason);
  // Kills the group and reaps the runner; returns its wait status.
  int End();
  // After the stream ended: the runner's wait status, waiting a moment for it.
  int Reap();

  // What is the same on every system (runner/RunnerExchange.cpp):
  // One frame's payload: 1; 0 when the stream ended; -1 when none came
  // within a tenth of a second. `seconds` is how far into the wait this
  // look is: a frame begun but not whole within `wholeWithin` seconds fails
  // the request.
  int ReadFrame(std::string& payload, double seconds, double wholeWithin);
  // Whether an answer (a record that ends a request) has come already.
  bool AnswerWaiting();
  // Ends the process and raises EInterrupted after a Ctrl-C.
  void EndIfInterrupted();
  // Waits for the runner's Hello; returns why it has no user namespace of
  // its own (empty when it has one).
  std::string AwaitHello(const std::string& program);

  // What each system brings:
  // Moves the bytes that came on the stream into frames_, waiting at most
  // `ms` for them: 1 when some came, 0 when the stream ended, -1 when none.
  // Never blocks longer.
  int TakeBytes(int ms);
  // Whether the process is stopped (SIGSTOP, SIGTSTP).
  bool Stopped() const;
  // How the system's way of ending a thread is named ("the exit system call").
  static const char* ThreadEndName();

  pid_t pid_ = -1;
  int fd_ = -1;
  IncomingFrames frames_;  // bytes read that make no whole frame yet
  bool faultOnStartedThread_ = false;
};

// The program started as the runner: this very program (/proc/self/exe,
// the running image even when its file was replaced since) unless another
// was set, as the tests set charpos beside
// them, since a test program cannot serve as a runner.
std::string RunnerProgramPath();
void SetRunnerProgramPath(const std::string& path);
