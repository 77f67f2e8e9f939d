#include "runner/RunnerService.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "benchmark/BenchmarkStrings.h"
#include "benchmark/RowTiming.h"
#include "candidates/CandidateLoader.h"
#include "candidates/CandidateRegistry.h"
#include "platform/ExitCodes.h"
#include "platform/FaultGuard.h"
#include "platform/GuardedCall.h"
#include "runner/RunnerProtocol.h"
#include "runner/VerdictRecords.h"
#include "validation/RowValidation.h"
#include "validation/ValidationSuite.h"

namespace {

int socketFd = -1;
pid_t runnerPid = 0;
std::atomic<pid_t> servingTid{0};
std::atomic<pid_t> heartbeatTid{0};
RecoveryPoint* servingPoint = nullptr;
std::mutex sendMutex;

pid_t CurrentTid() { return static_cast<pid_t>(syscall(SYS_gettid)); }

void Send(RecordWriter& record) {
  std::lock_guard<std::mutex> lock(sendMutex);
  // A process the routine forked runs this code too; it must not answer in
  // the runner's name.
  if (getpid() != runnerPid) _exit(ExitSuccess);
  if (!SendFrame(socketFd, record.Frame())) _exit(ExitSuccess);  // the tool is gone
}

// From the fault handler, on the faulting thread, just before the process
// dies: one small frame in one write, nothing allocated.
void NoteFatalSignal(int signal) {
  const pid_t tid = CurrentTid();
  const uint32_t own = tid == servingTid.load() || tid == heartbeatTid.load() ? 1 : 0;
  unsigned char frame[4 + 2 + 4 + 4];
  const uint32_t length = sizeof frame - 4;
  const auto type = static_cast<uint16_t>(RunnerRecord::FatalSignal);
  const int32_t sig = signal;
  std::memcpy(frame, &length, 4);
  std::memcpy(frame + 4, &type, 2);
  std::memcpy(frame + 6, &sig, 4);
  std::memcpy(frame + 10, &own, 4);
  [[maybe_unused]] const ssize_t written = write(socketFd, frame, sizeof frame);
}

// Whether the serving thread still runs: a thread that ended by the exit
// system call leaves the process alive with the runner's other threads.
bool ServingThreadAlive() {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(servingTid.load()));
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return access("/proc/self/task", F_OK) != 0;  // without /proc nothing can be said
  char text[512];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return true;
  text[n] = '\0';
  const char* end = std::strrchr(text, ')');  // the name in parentheses may hold anything
  return !(end && end[1] == ' ' && (end[2] == 'Z' || end[2] == 'X'));
}

// A quarter second between beats; while a timing request runs, a second:
// the beat wakes a thread of the process, and the timing run has the
// runner's watchdog for calls that do not return.
std::atomic<int> heartbeatMilliseconds{250};

class TimingBeat {
 public:
  TimingBeat() { heartbeatMilliseconds.store(1000); }
  ~TimingBeat() { heartbeatMilliseconds.store(250); }
};

[[noreturn]] void RunHeartbeat() {
  heartbeatTid.store(CurrentTid());
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(heartbeatMilliseconds.load()));
    const volatile RecoveryPoint* point = servingPoint;
    RecordWriter beat(RunnerRecord::Heartbeat);
    beat.U32(point->Calls).U32(point->Esp != 0 ? 1 : 0).U32(ServingThreadAlive() ? 1 : 0);
    Send(beat);
  }
}

// No process of a routine's own: fork, vfork and a clone that makes no
// thread kill the runner at once, as by SIGSYS, which the tool names (a
// routine that forks on every call would otherwise fill the machine before
// the request ends, and the check after the request comes too late for what
// the child does meanwhile). Killed, not trapped: a fork interrupted inside
// the C library leaves its locks held, and the process could not go on
// anyway. clone3 is said not to exist, so that thread creation falls
// back to clone, whose flags the filter can read. Threads stay allowed: the
// runner's own, and a routine's, which the runner watches.
bool RefuseProcessCreation() {
  constexpr uint32_t Fork = 2, Vfork = 190, Clone = 120, Clone3 = 435;
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_I386, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Fork, 6, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Vfork, 5, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Clone3, 6, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Clone, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
  };
  // A jump goes that many instructions past the next one: fork and vfork
  // to the KILL (index 11), clone3 to the ERRNO (index 13), clone to the
  // look at its flags (index 9).
  sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

int ThreadCount() {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return -1;
  int count = 0;
  while (const dirent* entry = readdir(tasks))
    if (entry->d_name[0] != '.') ++count;
  closedir(tasks);
  return count;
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

int RowNamed(const std::string& name) {
  for (int row = 0; row < CandidateRowCount(); ++row)
    if (CandidateRowAt(row).Name == name) return row;
  throw EFailure("the runner process has no row named " + name);
}

// The answer to a request that ran a routine: a Failed record for what the
// routine raised, in the same words as in the tool's own process.
template <class Run>
RecordWriter Answer(Run&& run) {
  try {
    return run();
  } catch (const EProcessorFault& e) {
    RecordWriter failed(RunnerRecord::Failed);
    failed.U32(static_cast<uint32_t>(RunnerFailureKind::ProcessorFault)).I32(e.Signal()).Str(e.what());
    return failed;
  } catch (const std::exception& e) {
    RecordWriter failed(RunnerRecord::Failed);
    failed.U32(static_cast<uint32_t>(RunnerFailureKind::Failure)).I32(0).Str(e.what());
    return failed;
  }
}

// Timing runs at the priority the tool's thread has, which the tool may
// have raised after the runner started.
void TakeNice(int nice) {
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, 0);
  if (errno == 0 && current != nice) setpriority(PRIO_PROCESS, 0, nice);
}

void NeedBenchmarkStrings() {
  if (static_cast<int>(BenchmarkStrings.size()) != BenchmarkStringCount) BuildBenchmarkStrings();
}

RecordWriter Serve(RecordReader& request) {
  switch (request.Type()) {
    case RunnerRecord::Load: {
      const std::string file = request.Str();
      try {
        const std::vector<LoadedCandidate> loaded = LoadCandidateFile(file);
        AddCandidateRows(loaded);
        RecordWriter answer(RunnerRecord::Loaded);
        answer.U32(static_cast<uint32_t>(loaded.size()));
        for (const LoadedCandidate& row : loaded)
          answer.Str(row.Name).U32(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(row.Entry)));
        return answer;
      } catch (const ECandidateInitialisationFault& e) {
        // The constructors were stopped by a fault: a failure of the file's
        // rows, not a refusal of the file. The loader's text names the file
        // first; the row's reason is the rest. The dynamic loader is left
        // inside that load, so the runner ends after saying it.
        std::string reason = e.what();
        if (reason.rfind(file + ": ", 0) == 0) reason.erase(0, file.size() + 2);
        RecordWriter broken(RunnerRecord::Broken);
        broken.Str(reason);
        Send(broken);
        std::fflush(nullptr);
        _exit(ExitSuccess);
      } catch (const std::exception& e) {
        RecordWriter refused(RunnerRecord::LoadRefused);
        refused.Str(e.what());
        return refused;
      }
    }
    case RunnerRecord::Validate: {
      const std::string name = request.Str();
      RecordWriter answer = Answer([&] {
        SelectCandidate(RowNamed(name));
        ValidateSelectedRow();
        return RecordWriter(RunnerRecord::Validated);
      });
      // A fault leaves the outcome as the tests before it left it, as here.
      // The field starts as the window's Validate starts it.
      ValidationOutcome outcome = LastValidationOutcome();
      if (!outcome.Field.HasText()) outcome.Field.SetText("");
      if (outcome.Field.Mark() == FieldMark::Unchanged) outcome.Field.SetMark(FieldMark::Cleared);
      PutOutcome(answer, outcome);
      return answer;
    }
    case RunnerRecord::Check: {
      const std::string name = request.Str();
      return Answer([&] {
        const StrictCheckResult result = CheckRow(RowNamed(name));
        RecordWriter answer(RunnerRecord::Checked);
        answer.U32(result.Passed ? 1 : 0).U32(result.Probes).Str(result.Failure);
        return answer;
      });
    }
    case RunnerRecord::CheckStrings: {
      const std::string name = request.Str();
      return Answer([&] {
        NeedBenchmarkStrings();
        SelectCandidate(RowNamed(name));
        RecordWriter answer(RunnerRecord::WrongOnStrings);
        PutMismatch(answer, FirstWrongResultOfSelectedRow(BenchmarkStrings));
        return answer;
      });
    }
    case RunnerRecord::Time: {
      const std::string name = request.Str();
      const int64_t frequency = request.I64();
      const int nice = request.I32();
      return Answer([&] {
        TakeNice(nice);
        NeedBenchmarkStrings();
        SelectCandidate(RowNamed(name));
        const TimingBeat slower;
        FaultGuard guard;
        // Each string's figure as it comes, for the window's chart, then the
        // row's record: its figure, or the failure that ended the run. The
        // address is the tool's to give (the one its list shows).
        const TimedRow row = TimeSelectedRowRecord(frequency, [](int stringNumber, double figure) {
          RecordWriter point(RunnerRecord::StringTimed);
          point.U32(static_cast<uint32_t>(stringNumber)).F64(figure);
          Send(point);
        });
        RecordWriter answer(RunnerRecord::Timed);
        PutTimedRow(answer, row);
        return answer;
      });
    }
    case RunnerRecord::TimeStable: {
      const std::string name = request.Str();
      const int64_t frequency = request.I64();
      const int nice = request.I32();
      StableBudget budget;
      budget.Seconds = request.F64();
      budget.MostBudgets = static_cast<int>(request.U32());
      std::vector<int> helpers(request.U32());
      for (int& helper : helpers) helper = request.I32();
      return Answer([&] {
        TakeNice(nice);
        NeedBenchmarkStrings();
        SelectCandidate(RowNamed(name));
        const TimingBeat slower;
        FaultGuard guard;
        // As measured: the process that runs the command puts it at its level.
        const StableFigure figure = TimeStableFigure(frequency, budget, helpers);
        RecordWriter answer(RunnerRecord::StableTimed);
        answer.F64(figure.Total).U32(static_cast<uint32_t>(figure.Passes)).U32(static_cast<uint32_t>(figure.Stretches));
        answer.U32(figure.ErrorPercent ? 1 : 0).F64(figure.ErrorPercent.value_or(0)).U32(figure.Settled ? 1 : 0);
        answer.F64(figure.Seconds).U32(static_cast<uint32_t>(figure.Budgets)).U32(static_cast<uint32_t>(figure.Points.size()));
        for (double point : figure.Points) answer.F64(point);
        answer.U32(figure.ReferenceNs ? 1 : 0).F64(figure.ReferenceNs.value_or(0));
        return answer;
      });
    }
    default:
      throw EFailure("the runner process got a request it does not know (" +
                     std::to_string(static_cast<unsigned>(request.Type())) + ")");
  }
}

}  // namespace

int ServeRunnerRequests(int fd) {
  socketFd = fd;
  runnerPid = getpid();
  // Before any thread starts, so that every thread has the filter. Where the
  // system has no such filter, the check after every request still finds a
  // process a routine started.
  RefuseProcessCreation();
  servingTid.store(CurrentTid());
  InstallFaultHandlers();
  servingPoint = &CurrentRecoveryPoint;
  SetFatalFaultNotice(NoteFatalSignal);
  std::thread(RunHeartbeat).detach();
  while (heartbeatTid.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  baseline = CurrentState();

  RecordWriter hello(RunnerRecord::Hello);
  hello.U32(RunnerProtocolVersion).Str("charpos runner");
  Send(hello);

  std::string payload;
  for (;;) {
    try {
      if (!ReceiveFrame(fd, payload)) return ExitSuccess;
    } catch (const std::exception&) {
      return ExitFailure;
    }
    RecordReader request(payload);
    if (request.Type() == RunnerRecord::Quit) return ExitSuccess;
    RecordWriter answer(RunnerRecord::Failed);
    try {
      answer = Serve(request);
    } catch (const std::exception& e) {
      answer = RecordWriter(RunnerRecord::Failed);
      answer.U32(static_cast<uint32_t>(RunnerFailureKind::Failure)).I32(0).Str(e.what());
    }
    const std::string left = LeftBehind();
    if (!left.empty()) {
      RecordWriter broken(RunnerRecord::Broken);
      broken.Str(left);
      Send(broken);
      // The tool ends the process group, the routine's processes with it.
      return ExitSuccess;
    }
    Send(answer);
  }
}
