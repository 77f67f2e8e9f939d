// The serving filter is an allow-list: calls nobody listed as attacks are
// refused as well, and what the runner and the C library need still works.
// Each case runs in a child process shut in as a runner's serving thread is.
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "runner/RunnerSandbox.h"

namespace {

struct SandboxCase {
  const char* Name;
  bool Allowed;
  // The call; true when it succeeded.
  std::function<bool(int socketFd)> Call;
};

void PrintTo(const SandboxCase& c, std::ostream* os) { *os << c.Name; }

char codeByte;  // a page of this program's data, for the memory cases

const SandboxCase SandboxCases[] = {
    {"open_for_reading", false, [](int) { return open("/etc/hostname", O_RDONLY) >= 0; }},
    {"open_of_proc", false, [](int) { return open("/proc/self/mem", O_RDWR) >= 0; }},
    {"new_socket", false, [](int) { return socket(AF_UNIX, SOCK_STREAM, 0) >= 0; }},
    {"write_to_the_socket", false, [](int fd) { return write(fd, "x", 1) == 1; }},
    {"dup_of_the_socket", false, [](int fd) { return dup(fd) >= 0; }},
    {"signal_to_the_parent", false, [](int) { return kill(getppid(), 0) == 0; }},
    {"stop_itself", false, [](int) { return kill(getpid(), SIGSTOP) == 0; }},
    {"trace_me", false, [](int) { return syscall(SYS_ptrace, 0 /* PTRACE_TRACEME */, 0, 0, 0) == 0; }},
    {"read_implies_exec", false, [](int) { return personality(READ_IMPLIES_EXEC) != -1; }},
    {"unshare", false, [](int) { return unshare(CLONE_NEWNS) == 0; }},
    {"new_session", false, [](int) { return setsid() >= 0; }},
    {"memfd", false, [](int) { return syscall(SYS_memfd_create, "x", 0) >= 0; }},
    {"executable_mapping", false,
     [](int) { return mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED; }},
    {"program_text_writable", false,
     [](int) {
       const auto page = reinterpret_cast<uintptr_t>(&PrintTo) & ~uintptr_t{4095};
       return mprotect(reinterpret_cast<void*>(page), 4096, PROT_READ | PROT_WRITE | PROT_EXEC) == 0;
     }},
    {"renice_the_parent", false, [](int) { return setpriority(PRIO_PROCESS, getppid(), 19) == 0; }},
    {"new_process", false, [](int) { return syscall(SYS_fork) >= 0; }},  // kills the child: not "succeeded"
    {"write_to_a_pipe", true, [](int) { return write(STDERR_FILENO, "", 0) == 0; }},
    {"anonymous_memory", true,
     [](int) {
       void* memory = mmap(nullptr, 65536, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
       return memory != MAP_FAILED && munmap(memory, 65536) == 0;
     }},
    {"data_stays_writable", true,
     [](int) {
       codeByte = 1;
       return mprotect(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(&codeByte) & ~uintptr_t{4095}), 4096,
                       PROT_READ | PROT_WRITE) == 0;
     }},
    {"clock_and_sleep", true,
     [](int) {
       timespec now{}, pause{0, 1000};
       return clock_gettime(CLOCK_MONOTONIC, &now) == 0 && nanosleep(&pause, nullptr) == 0;
     }},
    {"signal_to_itself", true, [](int) { return kill(getpid(), 0) == 0; }},
    {"own_priority", true, [](int) { return setpriority(PRIO_PROCESS, 0, 1) == 0; }},
};

class RunnerSandbox : public ::testing::TestWithParam<SandboxCase> {};

TEST_P(RunnerSandbox, AllowsOnlyWhatIsListed) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string why;
    if (!EnterSandbox(SandboxStage::Serving, false, pair[0], getpid(), why)) _exit(3);
    _exit(GetParam().Call(pair[0]) ? 0 : 1);
  }
  close(pair[0]);
  close(pair[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "the filter could not be put in";
  const bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  EXPECT_EQ(succeeded, GetParam().Allowed) << "status " << status;
}

INSTANTIATE_TEST_SUITE_P(Calls, RunnerSandbox, ::testing::ValuesIn(SandboxCases),
                         [](const ::testing::TestParamInfo<SandboxCase>& info) { return info.param.Name; });

}  // namespace
