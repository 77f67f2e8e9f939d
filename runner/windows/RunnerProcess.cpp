// The tool's side of one runner process on Windows: charpos.exe started
// again (CreateProcess) in a job object of its own, so that the runner and
// whatever a routine starts end together; one duplex named pipe for the
// records, its client end the only handle the runner inherits besides
// standard error; asked one request at a time, as on Linux.
#include "runner/RunnerProcess.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "candidates/CandidateRegistry.h"
#include "platform/FaultGuard.h"
#include "platform/GuardedCall.h"
#include "platform/ProgramPath.h"
#include "runner/RunnerMain.h"
#include "runner/RunnerWatch.h"

namespace {

using Clock = std::chrono::steady_clock;

// What each runner's process and job are, by the runner's "pid".
struct Runner {
  HANDLE Process = nullptr;
  HANDLE Job = nullptr;
};

std::string WindowsErrorText(DWORD error) {
  char text[256] = {};
  if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof text,
                      nullptr))
    return "error " + std::to_string(error);
  std::string message = text;
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
    message.pop_back();
  return message;
}

// Moves what the pipe holds into `frames`, waiting at most `ms` for it: 1
// when bytes came, 0 when the stream ended (the runner is gone and nothing
// is left to read), -1 when nothing came. Never blocks on the runner: a
// read asks only for bytes the pipe has.
int TakeBytesOf(int fd, HANDLE process, IncomingFrames& frames, int ms) {
  const HANDLE pipe = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return 0;
    if (available > 0) {
      char buffer[65536];
      DWORD got = 0;
      if (!ReadFile(pipe, buffer, available < sizeof buffer ? available : sizeof buffer, &got, nullptr) || got == 0)
        return 0;
      frames.Add(buffer, got);
      return 1;
    }
    if (Clock::now() >= until) return -1;
    // Wakes at once when the process ends.
    if (WaitForSingleObject(process, 2) == WAIT_OBJECT_0) {
      if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available == 0) return 0;
    }
  }
}

std::atomic<unsigned> pipeNumber{0};

}  // namespace

std::string SignalNameText(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGBUS: return "SIGBUS";
    case SIGTRAP: return "SIGTRAP";
    case SIGABRT: return "SIGABRT";
    default: return "signal " + std::to_string(signal);
  }
}

// On Windows the "wait status" is the exit code: a process ended by an
// exception that nobody handled exits with the exception's code.
std::string RunnerEndText(int status, bool faultOnStartedThread) {
  const auto code = static_cast<DWORD>(status);
  int signal = 0;
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_IN_PAGE_ERROR: signal = SIGSEGV; break;
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION: signal = SIGILL; break;
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW: signal = SIGFPE; break;
    case EXCEPTION_BREAKPOINT:
    case EXCEPTION_SINGLE_STEP: signal = SIGTRAP; break;
    default: break;
  }
  if (signal != 0) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", code);
    return "killed by " + SignalNameText(signal) + " (exception " + hex + ")" +
           (faultOnStartedThread ? " in a thread it started" : "");
  }
  if (code >= 0xC0000000u) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", code);
    return std::string("ended by exception ") + hex;
  }
  return "ended its process with exit code " + std::to_string(status);
}

namespace {
std::string& RunnerProgramSetting() {
  static std::string path;
  return path;
}
std::vector<Runner>& Runners() {
  static auto* runners = new std::vector<Runner>;
  return *runners;
}
Runner& RunnerOf(pid_t pid) { return Runners()[static_cast<size_t>(pid - 1)]; }
}  // namespace

void SetRunnerProgramPath(const std::string& path) { RunnerProgramSetting() = path; }

std::string RunnerProgramPath() {
  if (!RunnerProgramSetting().empty()) return RunnerProgramSetting();
  const std::string self = ProgramFilePath();
  if (self.empty()) throw ERunnerFailure("cannot start a runner process: the path of this program is unknown");
  return self;
}

RunnerProcess::RunnerProcess() {
  const std::string program = RunnerProgramPath();
  const std::string name = "\\\\.\\pipe\\charpos-runner-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(pipeNumber.fetch_add(1));
  const HANDLE server = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 1 << 16, 1 << 16, 0,
                                         nullptr);
  if (server == INVALID_HANDLE_VALUE)
    throw ERunnerFailure("cannot start a runner process: CreateNamedPipe: " + WindowsErrorText(GetLastError()));
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const HANDLE client =
      CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, &inherited, OPEN_EXISTING, 0, nullptr);
  if (client == INVALID_HANDLE_VALUE) {
    CloseHandle(server);
    throw ERunnerFailure("cannot start a runner process: the pipe: " + WindowsErrorText(GetLastError()));
  }
  fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(server), _O_BINARY);

  // What a routine prints goes where the tool's messages go.
  HANDLE error = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE), GetCurrentProcess(), &error, 0, TRUE,
                  DUPLICATE_SAME_ACCESS);
  SECURITY_ATTRIBUTES nulInherited{sizeof nulInherited, nullptr, TRUE};
  const HANDLE input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &nulInherited,
                                   OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = error;
  startup.hStdError = error;
  std::string commandLine = "\"" + program + "\" " + RunnerStartArgument + " " +
                            std::to_string(RunnerProtocolVersion) + " " + std::to_string(GetCurrentProcessId()) + " " +
                            std::to_string(reinterpret_cast<uintptr_t>(client));
  PROCESS_INFORMATION started{};
  // Suspended until it is in its job: nothing it starts escapes the job.
  const BOOL made = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                   CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &started);
  const DWORD madeError = GetLastError();
  CloseHandle(client);
  if (error) CloseHandle(error);
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  if (!made) {
    _close(fd_);
    fd_ = -1;
    throw ERunnerFailure("cannot start " + program + ": " + WindowsErrorText(madeError));
  }
  Runner runner;
  runner.Process = started.hProcess;
  runner.Job = CreateJobObjectA(nullptr, nullptr);
  if (runner.Job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    SetInformationJobObject(runner.Job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    AssignProcessToJobObject(runner.Job, started.hProcess);
  }
  Runners().push_back(runner);
  pid_ = static_cast<pid_t>(Runners().size());
  ResumeThread(started.hThread);
  CloseHandle(started.hThread);

  // The Hello: the runner speaks the protocol this tool speaks.
  AwaitHello(program);
}

RunnerProcess::~RunnerProcess() {
  if (pid_ > 0) End();
  if (fd_ >= 0) _close(fd_);
}

int RunnerProcess::End() {
  Runner& runner = RunnerOf(pid_);
  // The job: the runner, and any process a routine started in it.
  if (runner.Job) TerminateJobObject(runner.Job, 1);
  TerminateProcess(runner.Process, 1);
  WaitForSingleObject(runner.Process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(runner.Process, &code);
  CloseHandle(runner.Process);
  if (runner.Job) CloseHandle(runner.Job);
  runner = {};
  pid_ = -1;
  return static_cast<int>(code);
}

int RunnerProcess::Reap() {
  Runner& runner = RunnerOf(pid_);
  // The stream ends a moment before the process does; its exit code says why.
  if (WaitForSingleObject(runner.Process, 2000) == WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(runner.Process, &code);
    End();
    return static_cast<int>(code);
  }
  return End();
}

bool RunnerProcess::StillRunning() {
  if (pid_ <= 0) return false;
  if (WaitForSingleObject(RunnerOf(pid_).Process, 0) != WAIT_OBJECT_0) return true;
  End();
  return false;
}

void RunnerProcess::Fail(const std::string& reason) {
  if (pid_ > 0) End();
  throw ERunnerFailure(reason);
}

// Windows stops no process by a signal.
bool RunnerProcess::Stopped() const { return false; }

const char* RunnerProcess::ThreadEndName() { return "ExitThread"; }

int RunnerProcess::TakeBytes(int ms) { return TakeBytesOf(fd_, RunnerOf(pid_).Process, frames_, ms); }
