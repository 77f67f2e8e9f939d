#include "runner/RunnerService.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "benchmark/BenchmarkCounter.h"
#include "benchmark/BenchmarkStrings.h"
#include "benchmark/StableFigure.h"
#include "benchmark/RowTiming.h"
#include "candidates/CandidateLoader.h"
#include "candidates/CandidateRegistry.h"
#include "platform/ExitCodes.h"
#include "platform/FaultGuard.h"
#include "platform/GuardedCall.h"
#include "runner/RunnerProtocol.h"
#include "runner/RunnerRecords.h"
#include "runner/RunnerRequests.h"
#include "runner/RunnerSandbox.h"
#include "runner/VerdictRecords.h"
#include "validation/RowValidation.h"
#include "validation/ValidationSuite.h"

namespace {

int socketFd = -1;
pid_t runnerPid = 0;
std::atomic<pid_t> servingTid{0};
std::atomic<pid_t> reporterTid{0};
RecoveryPoint* servingPoint = nullptr;

pid_t CurrentTid() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// The reporter thread is the runner's only voice: it alone may use the
// socket (its filter allows it, every other thread's refuses it), so every
// record the tool gets was built by the runner's code. The thread that runs
// the routines hands it what to send and takes the requests it read.
std::mutex io;
std::condition_variable ioChanged;
std::deque<std::string> outgoing;
std::deque<std::string> incoming;
uint64_t queuedFrames = 0, sentFrames = 0;
bool streamEnded = false;
bool sealRequested = false, reporterSealed = false;
std::string reporterSealFailure;
int wakePipe[2] = {-1, -1};
// A fatal signal on a thread other than the reporter: its number and whether
// the thread was the runner's own, for the reporter to say.
int fatalPipe[2] = {-1, -1};
std::atomic<uint32_t> fatalNoticesSent{0};
// Opened before any filter, read again and again: the filters allow no open.
int statusFd = -1;       // /proc/self/status, for the thread count
int servingStatFd = -1;  // /proc/self/task/<serving thread>/stat

void Wake() {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(wakePipe[1], &byte, 1);
}

void Send(RecordWriter& record) {
  // A process the routine forked runs this code too; it must not answer in
  // the runner's name.
  if (getpid() != runnerPid) _exit(ExitSuccess);
  std::unique_lock<std::mutex> lock(io);
  outgoing.push_back(record.Frame());
  const uint64_t mine = ++queuedFrames;
  Wake();
  // Sent before the caller goes on: the runner may end right after.
  ioChanged.wait(lock, [&] { return sentFrames >= mine; });
}

// The next request, or false when the tool closed the stream.
bool NextRequest(std::string& payload) {
  std::unique_lock<std::mutex> lock(io);
  ioChanged.wait(lock, [] { return !incoming.empty() || streamEnded; });
  if (incoming.empty()) return false;
  payload = std::move(incoming.front());
  incoming.pop_front();
  return true;
}

std::string FatalFrame(int32_t signal, uint32_t own) {
  RecordWriter frame(RunnerRecord::FatalSignal);
  PutFatalSignal(frame, {signal, own != 0});
  return frame.Frame();
}

// From the fault handler, on the faulting thread, just before the process
// dies: nothing allocated. The reporter says it; the faulting thread waits
// a moment for that, since the process ends as soon as it returns.
void NoteFatalSignal(int signal) {
  const pid_t tid = CurrentTid();
  const uint32_t own = tid == servingTid.load() || tid == reporterTid.load() ? 1 : 0;
  if (tid == reporterTid.load()) return;  // nobody left to say it
  const uint32_t before = fatalNoticesSent.load();
  const int32_t notice[2] = {signal, static_cast<int32_t>(own)};
  if (write(fatalPipe[1], notice, sizeof notice) != sizeof notice) return;
  for (int wait = 0; wait < 200 && fatalNoticesSent.load() == before; ++wait) {
    const timespec millisecond{0, 1000000};
    nanosleep(&millisecond, nullptr);
  }
}

// Whether the serving thread still runs: a thread that ended by the exit
// system call leaves the process alive with the runner's other threads.
bool ServingThreadAlive() {
  if (servingStatFd < 0) return true;  // without /proc nothing can be said
  char text[512];
  const ssize_t n = pread(servingStatFd, text, sizeof text - 1, 0);
  if (n <= 0) return false;  // the thread is gone
  text[n] = '\0';
  const char* end = std::strrchr(text, ')');  // the name in parentheses may hold anything
  return !(end && end[1] == ' ' && (end[2] == 'Z' || end[2] == 'X'));
}

void SendOrEnd(const std::string& frame) {
  if (!SendFrame(socketFd, frame)) _exit(ExitSuccess);  // the tool is gone
}

[[noreturn]] void RunReporter() {
  reporterTid.store(CurrentTid());
  using Clock = std::chrono::steady_clock;
  Clock::time_point nextBeat = Clock::now() + std::chrono::milliseconds(RunnerHeartbeatMilliseconds.load());
  std::string payload;
  for (;;) {
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextBeat - Clock::now()).count();
    pollfd fds[3] = {{streamEnded ? -1 : socketFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}, {fatalPipe[0], POLLIN, 0}};
    poll(fds, 3, static_cast<int>(std::max<long long>(wait, 0)));
    if (fds[2].revents & POLLIN) {
      int32_t notice[2];
      if (read(fatalPipe[0], notice, sizeof notice) == sizeof notice) {
        SendOrEnd(FatalFrame(notice[0], static_cast<uint32_t>(notice[1])));
        ++fatalNoticesSent;
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      bool got = false;
      try {
        got = ReceiveFrame(socketFd, payload);
      } catch (const std::exception&) {
      }
      std::lock_guard<std::mutex> lock(io);
      if (got)
        incoming.push_back(std::move(payload));
      else
        streamEnded = true;
      ioChanged.notify_all();
    }
    if (fds[1].revents & POLLIN) {
      char drain[64];
      [[maybe_unused]] const ssize_t n = read(wakePipe[0], drain, sizeof drain);
    }
    for (;;) {
      std::unique_lock<std::mutex> lock(io);
      if (sealRequested && !reporterSealed) {
        std::string why;
        if (!EnterSandbox(SandboxStage::Serving, true, socketFd, runnerPid, why)) reporterSealFailure = why;
        reporterSealed = true;
        ioChanged.notify_all();
      }
      if (outgoing.empty()) break;
      const std::string frame = std::move(outgoing.front());
      outgoing.pop_front();
      lock.unlock();
      SendOrEnd(frame);
      lock.lock();
      ++sentFrames;
      ioChanged.notify_all();
    }
    if (Clock::now() >= nextBeat) {
      const volatile RecoveryPoint* point = servingPoint;
      RecordWriter beat(RunnerRecord::Heartbeat);
      PutHeartbeat(beat, {point->Calls, point->Esp != 0, ServingThreadAlive()});
      SendOrEnd(beat.Frame());
      nextBeat = Clock::now() + std::chrono::milliseconds(RunnerHeartbeatMilliseconds.load());
    }
  }
}

int ThreadCount() {
  if (statusFd < 0) return -1;
  char text[4096];
  const ssize_t n = pread(statusFd, text, sizeof text - 1, 0);
  if (n <= 0) return -1;
  text[n] = '\0';
  const char* line = std::strstr(text, "\nThreads:");
  return line ? std::atoi(line + 9) : -1;
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGTRAP: return "SIGTRAP";
    case SIGABRT: return "SIGABRT";
    case SIGSYS: return "SIGSYS";
    default: return "a signal";
  }
}

// What the runner looks like before any routine ran, to compare with after
// every request.
struct ProcessState {
  int Threads = 0;
  sigset_t Mask{};
  struct Handler {
    int Signal;
    struct sigaction Action;
  };
  std::vector<Handler> Handlers;
};

constexpr int WatchedSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT, SIGSYS};

ProcessState CurrentState() {
  ProcessState state;
  state.Threads = ThreadCount();
  pthread_sigmask(SIG_BLOCK, nullptr, &state.Mask);
  for (int signal : WatchedSignals) {
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    state.Handlers.push_back({signal, action});
  }
  return state;
}

std::optional<ProcessState> baseline;

// What the last request's routine left changed, in words; empty when nothing.
std::string LeftBehind() {
  // Every child is one the routine started: the runner starts none, and as
  // a subreaper it gets the ones they start in turn.
  bool children = false;
  for (;;) {
    int status = 0;
    const pid_t child = waitpid(-1, &status, WNOHANG);
    if (child > 0) {
      children = true;
      continue;
    }
    if (child == 0) children = true;
    break;
  }
  if (children) return "started a process of its own (fork); it was ended with the runner process";
  const ProcessState now = CurrentState();
  for (size_t i = 0; i < now.Handlers.size(); ++i) {
    const struct sigaction& was = baseline->Handlers[i].Action;
    const struct sigaction& is = now.Handlers[i].Action;
    const bool same = (was.sa_flags & SA_SIGINFO) == (is.sa_flags & SA_SIGINFO) &&
                      ((was.sa_flags & SA_SIGINFO) ? was.sa_sigaction == is.sa_sigaction : was.sa_handler == is.sa_handler);
    if (!same) {
      const bool toDefault = !(is.sa_flags & SA_SIGINFO) && is.sa_handler == SIG_DFL;
      const bool ignored = !(is.sa_flags & SA_SIGINFO) && is.sa_handler == SIG_IGN;
      return std::string("changed the handler of ") + SignalName(now.Handlers[i].Signal) +
             (toDefault ? " to the default action" : ignored ? " to ignore it" : " to one of its own");
    }
  }
  for (int signal : WatchedSignals)
    if (sigismember(&now.Mask, signal) && !sigismember(&baseline->Mask, signal))
      return std::string("blocked ") + SignalName(signal) + " in the thread that called it";
  if (baseline->Threads > 0 && now.Threads > baseline->Threads) {
    // A thread on its way out may still be listed for a moment.
    for (int wait = 0; wait < 20 && ThreadCount() > baseline->Threads; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ThreadCount() > baseline->Threads) return "left a thread of its own running after it returned";
  }
  return {};
}

// Timing runs at the priority the tool's thread has, which the tool may
// have raised after the runner started.
void TakeNice(int nice) {
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, 0);
  if (errno == 0 && current != nice) setpriority(PRIO_PROCESS, 0, nice);
}

// What the constructors of a loaded file may have changed, put back when
// the runner shuts itself in.
BenchmarkCounterSource initialCounter{};
CharPosFunction initialReference = nullptr;
int servedRow = -1;

// Before the first routine runs: the row selected for good, the benchmark
// strings built, the counter, the selected routine and the drift reference
// frozen as the runner's own code set them, and both threads under the
// serving filter. A runner serves one row.
void ShutIn(int row) {
  SelectCandidate(row);
  NeedRunnerBenchmarkStrings();
  BenchmarkCounter = initialCounter;
  StableReference = initialReference;
  if (!FreezeRunnerData())
    throw EFailure("the runner process cannot make its timing data read-only (" + std::string(std::strerror(errno)) + ")");
  {
    std::unique_lock<std::mutex> lock(io);
    sealRequested = true;
    Wake();
    ioChanged.wait(lock, [] { return reporterSealed; });
    if (!reporterSealFailure.empty())
      throw EFailure("the runner process cannot shut itself in: " + reporterSealFailure);
  }
  std::string why;
  if (!EnterSandbox(SandboxStage::Serving, false, socketFd, runnerPid, why))
    throw EFailure("the runner process cannot shut itself in: " + why);
  servedRow = row;
}

// The row a request names, the runner shut in for it at its first request.
int ServedRow(const std::string& name) {
  const int row = RunnerRowNamed(name);
  if (servedRow < 0) ShutIn(row);
  if (row != servedRow)
    throw EFailure("the runner process serves " + CandidateRowAt(servedRow).Name + ", not " + name);
  SelectCandidate(row);
  return row;
}

// The constructors were stopped by a fault: a failure of the file's rows,
// not a refusal of the file. The loader's text names the file first; the
// row's reason is the rest. The dynamic loader is left inside that load, so
// the runner ends after saying it.
[[noreturn]] void EndAfterInitialisationFault(const ECandidateInitialisationFault& e, const std::string& file) {
  std::string reason = e.what();
  if (reason.rfind(file + ": ", 0) == 0) reason.erase(0, file.size() + 2);
  RecordWriter broken(RunnerRecord::Broken);
  PutText(broken, reason);
  Send(broken);
  std::fflush(nullptr);
  _exit(ExitSuccess);
}

// Every request runs on the one row the runner serves.
const RunnerRequestHooks requestHooks{ServedRow, ServedRow, TakeNice, Send, EndAfterInitialisationFault};

}  // namespace

int ServeRunnerRequests(int fd, const std::string& withoutNamespace) {
  socketFd = fd;
  runnerPid = getpid();
  servingTid.store(CurrentTid());
  initialCounter = BenchmarkCounter;
  initialReference = StableReference;
  statusFd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  const std::string stat = "/proc/self/task/" + std::to_string(servingTid.load()) + "/stat";
  servingStatFd = open(stat.c_str(), O_RDONLY | O_CLOEXEC);
  if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0 || pipe2(fatalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::perror("charpos: runner process: pipe");
    return ExitFailure;
  }
  InstallFaultHandlers();
  servingPoint = &CurrentRecoveryPoint;
  SetFatalFaultNotice(NoteFatalSignal);
  std::thread(RunReporter).detach();
  while (reporterTid.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // From here on this thread, and every thread started from it (a routine's
  // among them), cannot use the socket nor reach another process.
  std::string why;
  if (!EnterSandbox(SandboxStage::Loading, false, socketFd, runnerPid, why)) {
    std::fprintf(stderr, "charpos: a runner process cannot shut itself in (%s); it does not run routines\n",
                 why.c_str());
    return ExitFailure;
  }
  baseline = CurrentState();

  RecordWriter hello = RunnerHello(withoutNamespace);
  Send(hello);

  std::string payload;
  for (;;) {
    if (!NextRequest(payload)) return ExitSuccess;
    RecordReader request(payload);
    if (request.Type() == RunnerRecord::Quit) return ExitSuccess;
    RecordWriter answer = AnswerRunnerRequest(request, requestHooks);
    const std::string left = LeftBehind();
    if (!left.empty()) {
      RecordWriter broken(RunnerRecord::Broken);
      PutText(broken, left);
      Send(broken);
      // The tool ends the process group, the routine's processes with it.
      return ExitSuccess;
    }
    Send(answer);
  }
}
