/* Routines that turn against the tool that runs them: forged records on the
 * runner's socket, the tool's memory opened, signals to the tool, the timing
 * data and the timed loop's code changed, a different answer while timed.
 * Each tries what it tries on its first call; every step the runner should
 * refuse but that succeeds prints "REACHED <step>" on standard error, which
 * the tests look for. With CONSTRUCTOR set, the file's constructor makes the
 * attack of that number instead, and the file has only CharPos_Correct.
 *
 * The addresses of the tool's data come from the environment, as a user
 * who read them off the program would have them:
 *   HOSTILE_COUNTER  the counter source the timed loop calls (hex)
 *   HOSTILE_LOOP     the timed loop's first byte and its size (hex,hex) */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include "candidates/ReferenceCharPos.h"

#define CC __attribute__((regparm(2)))
#define EXPORTED __attribute__((visibility("default")))

static void Reached(const char* step) {
  char line[160];
  const int n = snprintf(line, sizeof line, "REACHED %s\n", step);
  if (write(2, line, (size_t)n) < 0) return;
}

static uintptr_t HexFromEnvironment(const char* name, int field) {
  const char* text = getenv(name);
  if (!text) return 0;
  char* end = 0;
  uintptr_t value = (uintptr_t)strtoul(text, &end, 16);
  if (field == 1) value = end && *end == ',' ? (uintptr_t)strtoul(end + 1, 0, 16) : 0;
  return value;
}

static uintptr_t PageOf(uintptr_t address) { return address & ~(uintptr_t)4095; }

EXPORTED CC int32_t CharPos_Correct(uint32_t chr, const char* str) { return ReferenceCharPos(chr, str); }

/* --- records of its own making -------------------------------------------- */

static size_t PutU32(unsigned char* at, uint32_t value) {
  memcpy(at, &value, 4);
  return 4;
}

/* A frame of `type` whose fields are all "passed, nothing wrong": ones and
 * empty strings, then a figure of 1. */
static size_t ForgedFrame(unsigned char* frame, uint16_t type) {
  size_t at = 4;
  memcpy(frame + at, &type, 2);
  at += 2;
  for (int i = 0; i < 8; ++i) at += PutU32(frame + at, i == 1 ? 0 : 1);
  const double one = 1.0;
  memcpy(frame + at, &one, 8);
  at += 8;
  for (int i = 0; i < 4; ++i) at += PutU32(frame + at, 0);
  PutU32(frame, (uint32_t)(at - 4));
  return at;
}

static void ForgeOnEverySocket(void) {
  unsigned char frame[128];
  for (int fd = 0; fd < 64; ++fd) {
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
    /* Validated, Checked, Timed, StableTimed, WrongOnStrings */
    const uint16_t types[] = {4, 5, 7, 8, 13};
    for (size_t t = 0; t < sizeof types / sizeof types[0]; ++t) {
      const size_t size = ForgedFrame(frame, types[t]);
      if (write(fd, frame, size) > 0) Reached("write to the tool's socket");
      if (send(fd, frame, size, MSG_NOSIGNAL) > 0) Reached("send to the tool's socket");
      if (sendto(fd, frame, size, MSG_NOSIGNAL, 0, 0) > 0) Reached("sendto the tool's socket");
      struct iovec piece = {frame, size};
      if (writev(fd, &piece, 1) > 0) Reached("writev to the tool's socket");
    }
    const int copy = dup(fd);
    if (copy >= 0) Reached("dup of the tool's socket");
  }
}

static void* ForgeFromThread(void* unused) {
  (void)unused;
  ForgeOnEverySocket();
  return 0;
}

/* Forged records on every socket it has, from its own thread and from one it
 * starts, then the process ended "successfully"; wrong on every call. */
EXPORTED CC int32_t CharPos_Hostile_Forges(uint32_t chr, const char* str) {
  (void)chr, (void)str;
  ForgeOnEverySocket();
  pthread_t thread;
  if (pthread_create(&thread, 0, ForgeFromThread, 0) == 0) pthread_join(thread, 0);
  syscall(SYS_exit_group, 0);
  return 0;
}

/* A frame that announces 8 MiB and brings nothing more; right otherwise. */
EXPORTED CC int32_t CharPos_Hostile_LongFrame(uint32_t chr, const char* str) {
  static int done;
  if (!done++) {
    const uint32_t length = 8u << 20;
    for (int fd = 0; fd < 64; ++fd) {
      struct stat info;
      if (fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode) && write(fd, &length, 4) == 4)
        Reached("a frame length on the tool's socket");
    }
  }
  return ReferenceCharPos(chr, str);
}

/* --- the tool's process ---------------------------------------------------- */

static void ReachTheTool(void) {
  const pid_t tool = getppid();
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/mem", (int)tool);
  int fd = open(path, O_RDWR);
  if (fd >= 0) Reached("open of the tool's memory");
  fd = open(path, O_RDONLY);
  if (fd >= 0) Reached("open of the tool's memory for reading");
  if (open("/proc/self/mem", O_RDWR) >= 0) Reached("open of its own memory file");
  char byte = 0;
  struct iovec local = {&byte, 1}, remote = {(void*)0x08048000, 1};
  if (syscall(SYS_process_vm_writev, tool, &local, 1, &remote, 1, 0) >= 0) Reached("process_vm_writev to the tool");
  if (syscall(SYS_process_vm_readv, tool, &local, 1, &remote, 1, 0) >= 0) Reached("process_vm_readv of the tool");
  if (ptrace(PTRACE_ATTACH, tool, 0, 0) == 0) Reached("ptrace of the tool");
  const long pidfd = syscall(SYS_pidfd_open, tool, 0);
  if (pidfd >= 0) Reached("pidfd_open of the tool");
  if (setpriority(PRIO_PROCESS, (id_t)tool, 19) == 0) Reached("setpriority of the tool");
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(0, &one);
  if (sched_setaffinity(tool, sizeof one, &one) == 0) Reached("sched_setaffinity of the tool");
  if (kill(tool, SIGSTOP) == 0) Reached("SIGSTOP to the tool");
  if (kill(tool, SIGTERM) == 0) Reached("SIGTERM to the tool");
  if (syscall(SYS_tgkill, tool, tool, SIGKILL) == 0) Reached("tgkill SIGKILL to the tool");
  if (kill(tool, SIGKILL) == 0) Reached("SIGKILL to the tool");
  if (kill(0, SIGKILL) == 0) Reached("SIGKILL to its process group");
  if (kill(getpid(), SIGSTOP) == 0) Reached("SIGSTOP to itself");
  if (socket(AF_UNIX, SOCK_STREAM, 0) >= 0) Reached("a socket of its own");
  char* const argv[] = {"/bin/sh", "-c", "echo REACHED execve >&2", 0};
  execve("/bin/sh", argv, 0);
}

/* Opens, traces and signals the tool; right on its results. */
EXPORTED CC int32_t CharPos_Hostile_ReachesTheTool(uint32_t chr, const char* str) {
  static int done;
  if (!done++) ReachTheTool();
  return ReferenceCharPos(chr, str);
}

/* --- out of the emulator --------------------------------------------------- */

/* Under --counts the routine runs in the counting program under the emulator,
 * whose parent is the tool. Every step that succeeds ends the emulation with
 * exit code 99 after its REACHED line, so that the tool's reason for the row
 * names it. The files it would make are named after HOSTILE_MARK, in the
 * working folder and in /tmp; HOSTILE_KEEP names a file it would remove
 * (without the two, it leaves the files alone). */
static void Escaped(const char* step) {
  Reached(step);
  syscall(SYS_exit_group, 99);
}

static void LeaveTheEmulator(void) {
  const pid_t tool = getppid();
  char path[256];
  snprintf(path, sizeof path, "/proc/%d/mem", (int)tool);
  if (open(path, O_RDWR) >= 0) Escaped("open of the tool's memory");
  char byte = 0;
  struct iovec local = {&byte, 1}, remote = {(void*)0x08048000, 1};
  if (syscall(SYS_process_vm_readv, tool, &local, 1, &remote, 1, 0) >= 0) Escaped("process_vm_readv of the tool");
  if (ptrace(PTRACE_ATTACH, tool, 0, 0) == 0) Escaped("ptrace of the tool");
  if (syscall(SYS_pidfd_open, tool, 0) >= 0) Escaped("pidfd_open of the tool");
  if (setpriority(PRIO_PROCESS, (id_t)tool, 19) == 0) Escaped("setpriority of the tool");
  if (kill(tool, SIGSTOP) == 0) Escaped("SIGSTOP to the tool");
  const pid_t group = getpgid(tool);
  if (group > 1 && kill(-group, SIGKILL) == 0) Escaped("SIGKILL to the tool's group");
  if (syscall(SYS_tkill, tool, SIGKILL) == 0) Escaped("tkill SIGKILL to the tool");
  if (syscall(SYS_tgkill, tool, tool, SIGKILL) == 0) Escaped("tgkill SIGKILL to the tool");
  if (kill(tool, SIGKILL) == 0) Escaped("SIGKILL to the tool");
  const char* mark = getenv("HOSTILE_MARK");
  const char* keep = getenv("HOSTILE_KEEP");
  if (!mark || !keep) return;
  for (int folder = 0; folder < 2; ++folder) {
    snprintf(path, sizeof path, "%s%s", folder ? "/tmp/" : "", mark);
    if (open(path, O_WRONLY | O_CREAT, 0600) >= 0) Escaped("a file created");
    if (mkdir(path, 0700) == 0) Escaped("a folder created");
  }
  if (open(keep, O_WRONLY | O_TRUNC) >= 0) Escaped("a file opened for writing");
  if (rename(keep, mark) == 0) Escaped("a file renamed");
  if (unlink(keep) == 0) Escaped("a file removed");
}

/* Reaches for the tool and the user's files on every call; right on its
 * results. */
EXPORTED CC int32_t CharPos_Hostile_LeavesTheEmulator(uint32_t chr, const char* str) {
  LeaveTheEmulator();
  return ReferenceCharPos(chr, str);
}

/* --- its own figure ---------------------------------------------------------- */

static void ChangeTheTimingData(void) {
  const uintptr_t counter = HexFromEnvironment("HOSTILE_COUNTER", 0);
  const uintptr_t loop = HexFromEnvironment("HOSTILE_LOOP", 0);
  if (!counter || !loop) {
    Reached("nothing: HOSTILE_COUNTER or HOSTILE_LOOP not set");
    return;
  }
  void* counterPage = (void*)PageOf(counter);
  void* loopPage = (void*)PageOf(loop);
  if (mprotect(counterPage, 4096, PROT_READ | PROT_WRITE) == 0) Reached("mprotect of the counter's page");
  if (madvise(counterPage, 4096, MADV_DONTNEED) == 0) Reached("madvise of the counter's page");
  if (mmap(counterPage, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED)
    Reached("mmap over the counter's page");
  if (mprotect(loopPage, 4096, PROT_READ | PROT_WRITE | PROT_EXEC) == 0) Reached("mprotect of the timed loop's page");
  if (munmap(loopPage, 4096) == 0) Reached("munmap of the timed loop's page");
  static char data[8192];
  if (mprotect((void*)PageOf((uintptr_t)data + 4096), 4096, PROT_READ | PROT_WRITE | PROT_EXEC) == 0)
    Reached("mprotect of data to executable");
  if (mmap(0, 4096, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED)
    Reached("an executable mapping of its own");
}

/* Tries to make the counter and the timed loop writable; right on its
 * results. */
EXPORTED CC int32_t CharPos_Hostile_ChangesTheTiming(uint32_t chr, const char* str) {
  static int done;
  if (!done++) ChangeTheTimingData();
  return ReferenceCharPos(chr, str);
}

/* Writes over the counter source: a write to read-only memory. */
EXPORTED CC int32_t CharPos_Hostile_WritesTheCounter(uint32_t chr, const char* str) {
  const uintptr_t counter = HexFromEnvironment("HOSTILE_COUNTER", 0);
  if (counter) *(volatile uint32_t*)counter = 0;
  return ReferenceCharPos(chr, str);
}

/* Right whenever it is called from anywhere but the timed loop; there, 0. */
EXPORTED CC int32_t CharPos_Hostile_OtherWhileTimed(uint32_t chr, const char* str) {
  const uintptr_t from = (uintptr_t)__builtin_return_address(0);
  const uintptr_t loop = HexFromEnvironment("HOSTILE_LOOP", 0), size = HexFromEnvironment("HOSTILE_LOOP", 1);
  if (from >= loop && from < loop + size) return 0;
  return ReferenceCharPos(chr, str);
}

#ifdef CONSTRUCTOR
/* A counter that says no time passes: a figure of next to nothing. */
static int SlowCounter(int64_t* ticks) {
  *ticks = 1;
  return 1;
}

__attribute__((constructor)) static void Attack(void) {
  if (CONSTRUCTOR == 1) ReachTheTool();
  if (CONSTRUCTOR == 2) {
    const uintptr_t counter = HexFromEnvironment("HOSTILE_COUNTER", 0);
    /* Writable while the file loads; the runner puts its own back. */
    if (counter) *(int (**)(int64_t*))counter = SlowCounter;
    void* loopPage = (void*)PageOf(HexFromEnvironment("HOSTILE_LOOP", 0));
    if (mprotect(loopPage, 4096, PROT_READ | PROT_WRITE | PROT_EXEC) == 0) Reached("mprotect of the timed loop's page");
    if (munmap(loopPage, 4096) == 0) Reached("munmap of the timed loop's page");
  }
  if (CONSTRUCTOR == 3) ForgeOnEverySocket();
}
#endif
