/*
 * Makes one system call per table entry from a forked child that has entered the confinement, and
 * compares the outcome with the result the entry names. The entry's function gets the parent's pid
 * and a temporary folder, and its return value travels back as the child's exit status. The parent
 * waits for that status, then looks at the folder for traces of a call that got through. The
 * confinement object is built before the fork but entered in the child alone, so the parent can
 * still inspect and remove the files.
 */
#include "platform/ProcessConfinement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ostream>
#include <string>

namespace {

// Each case runs in a child shut in as the emulator is, whose parent (this
// test) stands for the tool: what the call returns there, 0 or its errno.
// The filter answers before Landlock looks, so a refusal by the filter shows
// as EPERM (or ENOSYS) where Landlock's would be EACCES: the file cases hold
// on a system without Landlock too.
struct Case {
  const char* name;
  int expected;
  long (*call)(pid_t tool, const char* folder);
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Any result from 0 up counts as success, so an opened descriptor gives 0 and not its number.
// errno has to be read here, before another call can overwrite it.
long Result(long r) { return r >= 0 ? 0 : errno; }
long Open(const std::string& path, int flags) { return Result(open(path.c_str(), flags, 0600)); }

// Signal 0 runs the kernel's checks without delivering anything, so a call that slips through
// cannot harm the test or, for -1, the user's other processes.
const Case Cases[] = {
    {"signal 0 to itself", 0, [](pid_t, const char*) { return Result(kill(getpid(), 0)); }},
    {"tgkill of its own thread", 0,
     [](pid_t, const char*) { return Result(syscall(SYS_tgkill, getpid(), syscall(SYS_gettid), 0)); }},
    {"signal to the tool", EPERM, [](pid_t tool, const char*) { return Result(kill(tool, 0)); }},
    {"signal to its own group (0)", EPERM, [](pid_t, const char*) { return Result(kill(0, 0)); }},
    {"signal to the tool's group", EPERM, [](pid_t tool, const char*) { return Result(kill(-getpgid(tool), 0)); }},
    {"signal to every process (-1)", EPERM, [](pid_t, const char*) { return Result(kill(-1, 0)); }},
    {"tkill of the tool", EPERM, [](pid_t tool, const char*) { return Result(syscall(SYS_tkill, tool, 0)); }},
    {"tgkill of the tool", EPERM, [](pid_t tool, const char*) { return Result(syscall(SYS_tgkill, tool, tool, 0)); }},
    {"rt_sigqueueinfo to the tool", EPERM,
     [](pid_t tool, const char*) {
       // The kernel itself gives EPERM for a si_code of 0 or more sent to another process.
       // SI_QUEUE is negative and passes that check, so it cannot be what this case sees.
       siginfo_t info{};
       info.si_code = SI_QUEUE;
       return Result(syscall(SYS_rt_sigqueueinfo, tool, 0, &info));
     }},
    {"ptrace of the tool", EPERM, [](pid_t tool, const char*) { return Result(ptrace(PTRACE_ATTACH, tool, 0, 0)); }},
    {"process_vm_readv of the tool", EPERM,
     [](pid_t tool, const char*) {
       char byte = 0;
       iovec local{&byte, 1}, remote{&byte, 1};
       return Result(syscall(SYS_process_vm_readv, tool, &local, 1, &remote, 1, 0));
     }},
    {"pidfd_open of the tool", EPERM, [](pid_t tool, const char*) { return Result(syscall(SYS_pidfd_open, tool, 0)); }},
    {"setpriority of the tool", EPERM,
     [](pid_t tool, const char*) { return Result(setpriority(PRIO_PROCESS, static_cast<id_t>(tool), 19)); }},
    {"setpriority of itself", 0, [](pid_t, const char*) { return Result(setpriority(PRIO_PROCESS, 0, 19)); }},
    {"SIGIO sent to the tool", EPERM, [](pid_t tool, const char*) { return Result(fcntl(0, F_SETOWN, tool)); }},
    {"the tool's memory read-write", EPERM,
     [](pid_t tool, const char*) { return Open("/proc/" + std::to_string(tool) + "/mem", O_RDWR); }},
    {"a file read", 0, [](pid_t, const char*) { return Open("/proc/self/status", O_RDONLY); }},
    {"a file created", EPERM, [](pid_t, const char* folder) { return Open(std::string(folder) + "/new", O_WRONLY | O_CREAT); }},
    {"a file created read-only", EPERM,
     [](pid_t, const char* folder) { return Open(std::string(folder) + "/new", O_RDONLY | O_CREAT); }},
    {"a file truncated", EPERM, [](pid_t, const char* folder) { return Open(std::string(folder) + "/kept", O_RDONLY | O_TRUNC); }},
    {"a file appended to", EPERM,
     [](pid_t, const char* folder) { return Open(std::string(folder) + "/kept", O_WRONLY | O_APPEND); }},
    {"openat2", ENOSYS, [](pid_t, const char*) { return Result(syscall(SYS_openat2, AT_FDCWD, "/", nullptr, 0)); }},
    {"a file removed", EPERM, [](pid_t, const char* folder) { return Result(unlink((std::string(folder) + "/kept").c_str())); }},
    {"a file renamed", EPERM,
     [](pid_t, const char* folder) {
       return Result(rename((std::string(folder) + "/kept").c_str(), (std::string(folder) + "/moved").c_str()));
     }},
    {"a folder made", EPERM, [](pid_t, const char* folder) { return Result(mkdir((std::string(folder) + "/sub").c_str(), 0700)); }},
};

class EmulatorConfinementTest : public testing::TestWithParam<Case> {};

TEST_P(EmulatorConfinementTest, AnswersAsItShould) {
  const Case& c = GetParam();
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char folder[] = "/tmp/confinement-test-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string kept = std::string(folder) + "/kept";
  const int fd = open(kept.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "kept", 4), 4);
  close(fd);
  EmulatorConfinement confinement;
  // Taken before the fork: in the child getpid would give the child's own pid.
  const pid_t tool = getpid();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // 255 marks a failed Enter; it differs from the 0, EPERM and ENOSYS in the table. _exit skips
    // exit handlers and the flushing of buffers copied by the fork.
    if (confinement.Enter(getpid()) != 0) _exit(255);
    _exit(static_cast<int>(c.call(tool, folder)));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << c.name;
  EXPECT_EQ(WEXITSTATUS(status), c.expected) << c.name;
  struct stat info{};
  EXPECT_EQ(stat(kept.c_str(), &info), 0) << c.name;
  EXPECT_EQ(info.st_size, 4) << c.name;
  for (const char* left : {"/new", "/moved", "/sub"}) {
    const std::string path = std::string(folder) + left;
    EXPECT_NE(access(path.c_str(), F_OK), 0) << c.name << ": " << path;
    // Either kind may be there after a failure: rmdir takes a folder, unlink a file, and the one
    // that does not fit just fails.
    rmdir(path.c_str());
    unlink(path.c_str());
  }
  unlink(kept.c_str());
  rmdir(folder);
}

INSTANTIATE_TEST_SUITE_P(Calls, EmulatorConfinementTest, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& info) {
                           // GoogleTest accepts no spaces or punctuation in these names: "signal
                           // to every process (-1)" becomes "signaltoeveryprocess1". Names must
                           // still differ once stripped.
                           std::string name;
                           for (const char* at = info.param.name; *at; ++at)
                             if (std::isalnum(static_cast<unsigned char>(*at))) name += *at;
                           return name;
                         });

}  // namespace
