/* The counting plugin: loaded by qemu-i386 into the emulation of the
 * counting program (charpos-counter), it counts the guest instructions
 * executed between a start and a stop marker (CountMarkers.h), and the
 * branch instructions among them, and writes one line per such call to the
 * file named by its argument out=PATH (or the open descriptor fd=N):
 *   c INSTRUCTIONS BRANCHES    one call, the markers themselves not counted
 *   r                          the end of a row
 * after a first line "v VERSION" that says the plugin was installed.
 * The file is written at every row's end and at exit, so that a row whose
 * calls killed the emulation still leaves the rows before it.
 *
 * Every guest instruction is counted as the emulator executes it, by a
 * callback that knows the virtual processor, that is the guest thread, it
 * runs on: only the thread that made the call is counted. The counting
 * program has other threads (the guarded call's watchdog wakes every tenth
 * of a second), whose instructions must not fall into a call's count
 * whenever they happen to run during it; the emulator's inline counters
 * cannot tell threads apart. What kind an instruction is, is worked out once,
 * when its block is translated. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "../CountMarkers.h"
#include "QemuPluginApi.h"

CHARPOS_PLUGIN_EXPORT int qemu_plugin_version = CHARPOS_QEMU_PLUGIN_VERSION;

static uint64_t instructions;
static uint64_t branches;
static int counting;
static unsigned int countingThread;
static int out = -1;
static char buffer[1 << 16];
static size_t used;
/* The emulator's process the plugin was installed in: a routine that forks
 * makes a copy of it, whose counts are no call of the counted program's. */
static pid_t owner;

enum InstructionKind { Ordinary, Branch, MarkStart, MarkStop, MarkRow };

static void Flush(void) {
  if (getpid() != owner) {
    used = 0;
    return;
  }
  size_t done = 0;
  while (out >= 0 && done < used) {
    const ssize_t put = write(out, buffer + done, used - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += (size_t)put;
  }
  used = 0;
}

static void Append(const char *text) {
  const size_t size = strlen(text);
  if (used + size > sizeof buffer) Flush();
  memcpy(buffer + used, text, size);
  used += size;
}

/* Whether the instruction changes the flow of control: conditional and
 * unconditional jumps, loops, calls and returns, near and far, direct and
 * indirect. Prefixes (segment, size, lock, repeat) are skipped. */
static int IsBranch(const uint8_t *bytes, size_t size) {
  size_t i = 0;
  while (i < size) {
    const uint8_t b = bytes[i];
    if (b == 0x26 || b == 0x2e || b == 0x36 || b == 0x3e || b == 0x64 || b == 0x65 || b == 0x66 || b == 0x67 ||
        b == 0xf0 || b == 0xf2 || b == 0xf3)
      ++i;
    else
      break;
  }
  if (i >= size) return 0;
  const uint8_t op = bytes[i];
  if (op >= 0x70 && op <= 0x7f) return 1;                /* Jcc rel8 */
  if (op >= 0xe0 && op <= 0xe3) return 1;                /* LOOPcc, JECXZ */
  if (op == 0xe8 || op == 0xe9 || op == 0xea || op == 0xeb || op == 0x9a) return 1;
  if (op == 0xc2 || op == 0xc3 || op == 0xca || op == 0xcb || op == 0xcf) return 1;
  if (op == 0x0f && i + 1 < size) return bytes[i + 1] >= 0x80 && bytes[i + 1] <= 0x8f; /* Jcc rel32 */
  if (op == 0xff && i + 1 < size) {
    const int reg = (bytes[i + 1] >> 3) & 7; /* CALL and JMP, near and far, indirect */
    return reg >= 2 && reg <= 5;
  }
  return 0;
}

static enum InstructionKind KindOf(const uint8_t *bytes, size_t size) {
  if (size == COUNT_MARK_SIZE && bytes[0] == COUNT_MARK_OPCODE_0 && bytes[1] == COUNT_MARK_OPCODE_1 &&
      bytes[2] == COUNT_MARK_OPCODE_2 && bytes[3] == COUNT_MARK_OPCODE_3) {
    const uint32_t tag = (uint32_t)bytes[4] | (uint32_t)bytes[5] << 8 | (uint32_t)bytes[6] << 16 |
                         (uint32_t)bytes[7] << 24;
    if (tag == COUNT_MARK_START_TAG) return MarkStart;
    if (tag == COUNT_MARK_STOP_TAG) return MarkStop;
    if (tag == COUNT_MARK_ROW_TAG) return MarkRow;
  }
  return IsBranch(bytes, size) ? Branch : Ordinary;
}

/* The kinds as the callbacks' data: a pointer that is no address. */
#define KIND_DATA(kind) ((void *)(uintptr_t)(kind))

static void OnInstruction(unsigned int vcpu, void *data) {
  if (!counting || vcpu != countingThread) return;
  ++instructions;
  if (data == KIND_DATA(Branch)) ++branches;
}

static void OnStart(unsigned int vcpu, void *data) {
  (void)data;
  instructions = 0;
  branches = 0;
  counting = 1;
  countingThread = vcpu;
}

static void OnStop(unsigned int vcpu, void *data) {
  (void)data;
  if (!counting || vcpu != countingThread) return;
  counting = 0;
  char line[64];
  snprintf(line, sizeof line, "c %llu %llu\n", (unsigned long long)instructions, (unsigned long long)branches);
  Append(line);
}

static void OnRowEnd(unsigned int vcpu, void *data) {
  (void)data;
  if (counting && vcpu != countingThread) return;
  counting = 0;
  Append("r\n");
  Flush();
}

static void OnTranslation(qemu_plugin_id_t id, struct qemu_plugin_tb *tb) {
  (void)id;
  const size_t n = qemu_plugin_tb_n_insns(tb);
  for (size_t i = 0; i < n; ++i) {
    struct qemu_plugin_insn *insn = qemu_plugin_tb_get_insn(tb, i);
    const enum InstructionKind kind = KindOf((const uint8_t *)qemu_plugin_insn_data(insn), qemu_plugin_insn_size(insn));
    switch (kind) {
      case MarkStart:
        qemu_plugin_register_vcpu_insn_exec_cb(insn, OnStart, QEMU_PLUGIN_CB_NO_REGS, NULL);
        break;
      case MarkStop:
        qemu_plugin_register_vcpu_insn_exec_cb(insn, OnStop, QEMU_PLUGIN_CB_NO_REGS, NULL);
        break;
      case MarkRow:
        qemu_plugin_register_vcpu_insn_exec_cb(insn, OnRowEnd, QEMU_PLUGIN_CB_NO_REGS, NULL);
        break;
      case Branch:
      case Ordinary:
        qemu_plugin_register_vcpu_insn_exec_cb(insn, OnInstruction, QEMU_PLUGIN_CB_NO_REGS, KIND_DATA(kind));
        break;
    }
  }
}

static void OnExit(qemu_plugin_id_t id, void *data) {
  (void)id, (void)data;
  Flush();
  if (out >= 0) close(out);
  out = -1;
}

CHARPOS_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc, char **argv) {
  /* The declarations above are those of one interface version: an emulator
   * that no longer offers it would call into a different layout. */
  if (info->version.min > CHARPOS_QEMU_PLUGIN_VERSION || info->version.cur < CHARPOS_QEMU_PLUGIN_VERSION) {
    fprintf(stderr,
            "charpos count plugin: written for qemu plugin interface version %d, this emulator offers "
            "versions %d to %d\n",
            CHARPOS_QEMU_PLUGIN_VERSION, info->version.min, info->version.cur);
    return -1;
  }
  if (info->system_emulation || strcmp(info->target_name, "i386") != 0) {
    fprintf(stderr, "charpos count plugin: counts 32-bit x86 user programs only (qemu-i386), not %s%s\n",
            info->target_name, info->system_emulation ? " system emulation" : "");
    return -1;
  }
  const char *path = NULL, *fd = NULL;
  for (int i = 0; i < argc; ++i) {
    if (strncmp(argv[i], "out=", 4) == 0) path = argv[i] + 4;
    if (strncmp(argv[i], "fd=", 3) == 0) fd = argv[i] + 3;
  }
  if (fd != NULL) {
    /* A descriptor the emulator was started with: an emulation that may not
     * open files for writing still writes its counts. */
    char *end = NULL;
    const long n = strtol(fd, &end, 10);
    if (*fd == '\0' || *end != '\0' || n < 0 || n > 1 << 20 || fcntl((int)n, F_SETFD, FD_CLOEXEC) != 0) {
      fprintf(stderr, "charpos count plugin: fd=%s is not an open descriptor\n", fd);
      return -1;
    }
    out = (int)n;
  } else if (path == NULL || *path == '\0') {
    fprintf(stderr, "charpos count plugin: needs out=PATH or fd=N, where to write the counts\n");
    return -1;
  } else {
    out = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
      fprintf(stderr, "charpos count plugin: cannot write %s: %s\n", path, strerror(errno));
      return -1;
    }
  }
  owner = getpid();
  char line[32];
  snprintf(line, sizeof line, "v %d\n", CHARPOS_QEMU_PLUGIN_VERSION);
  Append(line);
  Flush();
  qemu_plugin_register_vcpu_tb_trans_cb(id, OnTranslation);
  qemu_plugin_register_atexit_cb(id, OnExit, NULL);
  return 0;
}
