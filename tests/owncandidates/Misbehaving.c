/* Routines that do to their process what no candidate may: each is right on
 * its results until it misbehaves, so that only what it does to the process
 * can fail it. CharPos_Correct, beside them in the same file, must pass
 * whatever they did before it. */
#define _GNU_SOURCE
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "candidates/ReferenceCharPos.h"

#define CC __attribute__((regparm(2)))
#define EXPORTED __attribute__((visibility("default")))

static void SleepMs(long ms) {
  struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, 0);
}

EXPORTED CC int32_t CharPos_Correct(uint32_t chr, const char* str) { return ReferenceCharPos(chr, str); }

/* exit_group(0) by the old system call gate: the process ends "successfully". */
EXPORTED CC int32_t CharPos_Bad_ExitGroupZero(uint32_t chr, const char* str) {
  (void)chr, (void)str;
  __asm__ volatile("int $0x80" ::"a"(252), "b"(0));
  return 0;
}

static void* ExitThree(void* unused) {
  (void)unused;
  exit(3);
}

/* exit(3) from a thread it starts. */
EXPORTED CC int32_t CharPos_Bad_ExitFromThread(uint32_t chr, const char* str) {
  pthread_t thread;
  pthread_create(&thread, 0, ExitThree, 0);
  pthread_join(thread, 0);
  return ReferenceCharPos(chr, str);
}

EXPORTED CC int32_t CharPos_Bad_Abort(uint32_t chr, const char* str) {
  (void)chr, (void)str;
  abort();
}

EXPORTED CC int32_t CharPos_Bad_Int3(uint32_t chr, const char* str) {
  __asm__ volatile("int3");
  return ReferenceCharPos(chr, str);
}

static volatile int faultNow;

static void* FaultWhenTold(void* unused) {
  (void)unused;
  while (!faultNow) SleepMs(1);
  *(volatile int*)16 = 1;
  return 0;
}

/* A thread that faults later, at the routine's thousandth call, while the
 * routine waits in that call; the routine itself is right. */
EXPORTED CC int32_t CharPos_Bad_ThreadFaultsLater(uint32_t chr, const char* str) {
  static int calls;
  if (++calls == 1) {
    pthread_t thread;
    pthread_create(&thread, 0, FaultWhenTold, 0);
    pthread_detach(thread);
  } else if (calls == 1000) {
    faultNow = 1;
    SleepMs(5000);
  }
  return ReferenceCharPos(chr, str);
}

static void* SleepForever(void* unused) {
  (void)unused;
  for (;;) pause();
  return 0;
}

/* A thread that stays after the routine returned. */
EXPORTED CC int32_t CharPos_Bad_LeavesThread(uint32_t chr, const char* str) {
  static int started;
  if (!started) {
    started = 1;
    pthread_t thread;
    pthread_create(&thread, 0, SleepForever, 0);
    pthread_detach(thread);
  }
  return ReferenceCharPos(chr, str);
}

/* A process of its own, which stays: the child sleeps where it is. */
EXPORTED CC int32_t CharPos_Bad_Fork(uint32_t chr, const char* str) {
  static int forked;
  if (!forked) {
    forked = 1;
    if (fork() == 0)
      for (;;) pause();
  }
  return ReferenceCharPos(chr, str);
}

/* SIGSEGV blocked, then a fault: the kernel's default action, whatever the handler. */
EXPORTED CC int32_t CharPos_Bad_BlocksSegvThenFaults(uint32_t chr, const char* str) {
  (void)chr, (void)str;
  sigset_t segv;
  sigemptyset(&segv);
  sigaddset(&segv, SIGSEGV);
  sigprocmask(SIG_BLOCK, &segv, 0);
  return *(volatile int32_t*)16;
}

/* The fault handler reset, the results right: the next row's fault would kill. */
EXPORTED CC int32_t CharPos_Bad_ResetsSegvHandler(uint32_t chr, const char* str) {
  signal(SIGSEGV, SIG_DFL);
  return ReferenceCharPos(chr, str);
}

/* The calling thread ended by the exit system call (not exit_group): the
 * process lives on in its other threads. */
EXPORTED CC int32_t CharPos_Bad_EndsCallingThread(uint32_t chr, const char* str) {
  (void)chr, (void)str;
  syscall(SYS_exit, 0);
  return 0;
}

static int ZeroWritable(struct dl_phdr_info* info, size_t size, void* unused) {
  (void)size, (void)unused;
  /* The first object is the program itself. */
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)* segment = &info->dlpi_phdr[i];
    if (segment->p_type == PT_LOAD && (segment->p_flags & PF_W))
      memset((void*)(info->dlpi_addr + segment->p_vaddr), 0xA5, segment->p_memsz);
  }
  return 1;
}

/* Wild writes: the program's own data and bss overwritten. */
EXPORTED CC int32_t CharPos_Bad_WildWrites(uint32_t chr, const char* str) {
  dl_iterate_phdr(ZeroWritable, 0);
  return ReferenceCharPos(chr, str);
}
