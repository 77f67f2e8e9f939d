#include "runner/RunnerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include "candidates/CandidateRegistry.h"
#include "platform/GuardedCall.h"
#include "platform/ProgramPath.h"
#include "runner/RunnerMain.h"
#include "runner/RunnerWatch.h"

extern char** environ;

std::string SignalNameText(int signal) {
  if (const char* name = sigabbrev_np(signal)) return std::string("SIG") + name;
  return "signal " + std::to_string(signal);
}

std::string RunnerEndText(int status, bool faultOnStartedThread) {
  if (WIFEXITED(status)) return "ended its process with exit code " + std::to_string(WEXITSTATUS(status));
  // The runner's filter kills it so when a routine starts a process.
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS)
    return "killed by SIGSYS: it tried to start a process of its own (fork), which its runner process does not allow";
  if (WIFSIGNALED(status))
    return "killed by " + SignalNameText(WTERMSIG(status)) + (faultOnStartedThread ? " in a thread it started" : "");
  return "its process ended";
}

namespace {
std::string& RunnerProgramSetting() {
  static std::string path;
  return path;
}
}  // namespace

void SetRunnerProgramPath(const std::string& path) { RunnerProgramSetting() = path; }

std::string RunnerProgramPath() {
  if (!RunnerProgramSetting().empty()) return RunnerProgramSetting();
  // The running image itself, even when an upgrade has replaced the file
  // since the tool started: the runner is always this very build.
  if (access("/proc/self/exe", X_OK) == 0) return "/proc/self/exe";
  const std::string self = ProgramFilePath();
  if (self.empty()) throw ERunnerFailure("cannot start a runner process: the path of this program is unknown");
  return self;
}

RunnerProcess::RunnerProcess() {
  const std::string program = RunnerProgramPath();
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    throw ERunnerFailure(std::string("cannot start a runner process: socketpair: ") + std::strerror(errno));
  fd_ = pair[0];
  int child = pair[1];
  if (child == RunnerSocketFd) {
    // dup2 onto itself would keep close-on-exec set.
    child = fcntl(pair[1], F_DUPFD_CLOEXEC, RunnerSocketFd + 1);
    close(pair[1]);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // What a routine prints goes where the tool's messages go, never into the
  // lines a script reads on standard output.
  posix_spawn_file_actions_adddup2(&actions, 2, 1);
  posix_spawn_file_actions_adddup2(&actions, child, RunnerSocketFd);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  // A group of its own: killed as one, with whatever the routine started;
  // and out of the terminal's foreground group, so that Ctrl-C is the tool's
  // to handle.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  const std::string version = std::to_string(RunnerProtocolVersion);
  const std::string parent = std::to_string(getpid());
  // Named as the tool is in the process list.
  const std::string shown = program == "/proc/self/exe" && !ProgramFilePath().empty() ? ProgramFilePath() : program;
  char* argv[] = {const_cast<char*>(shown.c_str()), const_cast<char*>(RunnerStartArgument), const_cast<char*>(version.c_str()),
                  const_cast<char*>(parent.c_str()), nullptr};
  pid_t pid = -1;
  const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(child);
  if (error != 0) {
    close(fd_);
    fd_ = -1;
    throw ERunnerFailure("cannot start " + program + ": " + std::strerror(error));
  }
  pid_ = pid;

  // The Hello: the runner speaks the protocol this tool speaks.
  const std::string withoutNamespace = AwaitHello(program);
  // Said once a run: the filters still hold, but a routine's initialisation
  // can read what this user may read of other processes.
  static bool said = false;
  if (!withoutNamespace.empty() && !said) {
    said = true;
    std::fprintf(stderr,
                 "charpos: note: the runner processes have no user namespace of their own on this system (%s); "
                 "a loaded file's initialisation can read what this user may read of other processes\n",
                 withoutNamespace.c_str());
  }
}

RunnerProcess::~RunnerProcess() {
  if (pid_ > 0) End();
  if (fd_ >= 0) close(fd_);
}

int RunnerProcess::End() {
  // The group first: the runner, and any process a routine started in it.
  kill(-pid_, SIGKILL);
  kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return status;
}

int RunnerProcess::Reap() {
  // The stream ends a moment before the process does; its status says why.
  int status = 0;
  for (int i = 0; i < 200; ++i) {
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      kill(-pid_, SIGKILL);  // what it started, if anything
      pid_ = -1;
      return status;
    }
    if (done < 0 && errno != EINTR) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Still there with its stream closed: it is of no more use.
  return End();
}

bool RunnerProcess::StillRunning() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  kill(-pid_, SIGKILL);
  pid_ = -1;
  return false;
}

void RunnerProcess::Fail(const std::string& reason) {
  if (pid_ > 0) End();
  throw ERunnerFailure(reason);
}

bool RunnerProcess::Stopped() const {
  // The third field of /proc/PID/stat, after the name in parentheses.
  char path[64], text[512];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid_));
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  const char* end = std::strrchr(text, ')');
  return end && end[1] == ' ' && (end[2] == 'T' || end[2] == 't');
}

const char* RunnerProcess::ThreadEndName() { return "the exit system call"; }

int RunnerProcess::TakeBytes(int ms) {
  pollfd wait{fd_, POLLIN, 0};
  const int ready = poll(&wait, 1, ms);
  if (ready < 0 && errno != EINTR) Fail(std::string("cannot wait for its runner process: ") + std::strerror(errno));
  if (ready <= 0) return -1;
  char buffer[65536];
  const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return -1;
  if (n <= 0) return 0;  // ended, a frame cut short or not
  frames_.Add(buffer, static_cast<size_t>(n));
  return 1;
}
