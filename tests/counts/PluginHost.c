/* Loads the counting plugin as qemu would, with stand-ins for the
 * emulator's side of the plugin interface, and checks what it does at
 * install: it says its interface version, refuses an emulator without that
 * version, a target other than 32-bit x86 user programs and a missing or
 * unwritable out= file, each with its message, and when installed writes
 * its first line and registers its callbacks. Built with the host compiler,
 * like the plugin. Usage: plugin-host PLUGIN FOLDER (FOLDER: for its files). */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "counts/plugin/QemuPluginApi.h"

static int translationCallbacks, exitCallbacks;

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb) {
  (void)id, (void)cb;
  ++translationCallbacks;
}
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void *userdata) {
  (void)id, (void)userdata;
  ++exitCallbacks;
  cb(id, userdata); /* as at the emulation's end: the file is complete */
}
void qemu_plugin_register_vcpu_insn_exec_cb(struct qemu_plugin_insn *insn, qemu_plugin_vcpu_udata_cb_t cb,
                                            enum qemu_plugin_cb_flags flags, void *userdata) {
  (void)insn, (void)cb, (void)flags, (void)userdata;
}
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *tb) { return (void)tb, 0; }
struct qemu_plugin_insn *qemu_plugin_tb_get_insn(const struct qemu_plugin_tb *tb, size_t idx) {
  return (void)tb, (void)idx, NULL;
}
const void *qemu_plugin_insn_data(const struct qemu_plugin_insn *insn) { return (void)insn, NULL; }
size_t qemu_plugin_insn_size(const struct qemu_plugin_insn *insn) { return (void)insn, 0; }

typedef int (*Install)(qemu_plugin_id_t, const qemu_info_t *, int, char **);

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: plugin-host PLUGIN FOLDER\n");
    return 2;
  }
  void *plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!plugin) {
    fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
    return 1;
  }
  const int *version = dlsym(plugin, "qemu_plugin_version");
  Install install = (Install)dlsym(plugin, "qemu_plugin_install");
  int failures = 0;
  if (!version || *version != 1 || !install) {
    fprintf(stderr, "the plugin does not declare interface version 1 and its install entry\n");
    return 1;
  }
  char good[512], missing[512];
  snprintf(good, sizeof good, "out=%s/plugin-host-counts.txt", argv[2]);
  snprintf(missing, sizeof missing, "out=%s/no-such-folder/counts.txt", argv[2]);
  struct Case {
    const char *target;
    int min, cur;
    bool system;
    char *arg;
    int result;
    const char *says; /* on standard error; NULL: nothing checked */
  } cases[] = {
      {"i386", 2, 3, false, good, -1, "written for qemu plugin interface version 1"},
      {"i386", 0, 0, false, good, -1, "offers versions 0 to 0"},
      {"x86_64", 0, 1, false, good, -1, "counts 32-bit x86 user programs only"},
      {"i386", 0, 1, true, good, -1, "system emulation"},
      {"i386", 0, 1, false, "out=", -1, "needs out=PATH"},
      {"i386", 0, 1, false, missing, -1, "cannot write"},
      {"i386", 0, 1, false, "fd=999", -1, "fd=999 is not an open descriptor"},
      {"i386", 0, 1, false, good, 0, NULL},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const struct Case *c = &cases[i];
    qemu_info_t info;
    memset(&info, 0, sizeof info);
    info.target_name = c->target;
    info.version.min = c->min;
    info.version.cur = c->cur;
    info.system_emulation = c->system;
    char errors[] = "/tmp/plugin-host-errors-XXXXXX";
    const int fd = mkstemp(errors);
    fflush(stderr);
    const int saved = dup(2);
    dup2(fd, 2);
    char *args[] = {c->arg};
    const int result = install(1, &info, 1, args);
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    char said[1024] = "";
    lseek(fd, 0, SEEK_SET);
    const ssize_t got = read(fd, said, sizeof said - 1);
    said[got > 0 ? got : 0] = '\0';
    close(fd);
    unlink(errors);
    if (result != c->result || (c->says && !strstr(said, c->says))) {
      fprintf(stderr, "case %zu (%s, versions %d..%d, %s): returned %d, said \"%s\"; expected %d and \"%s\"\n", i,
              c->target, c->min, c->cur, c->arg, result, said, c->result, c->says ? c->says : "");
      ++failures;
    }
  }
  if (translationCallbacks != 1 || exitCallbacks != 1) {
    fprintf(stderr, "installed: %d translation and %d exit callbacks registered, expected 1 each\n",
            translationCallbacks, exitCallbacks);
    ++failures;
  }
  char path[512], first[64] = "";
  snprintf(path, sizeof path, "%s/plugin-host-counts.txt", argv[2]);
  FILE *counts = fopen(path, "r");
  if (!counts || !fgets(first, sizeof first, counts) || strcmp(first, "v 1\n") != 0) {
    fprintf(stderr, "installed: the counts file does not begin with \"v 1\" but \"%s\"\n", first);
    ++failures;
  }
  if (counts) fclose(counts);
  return failures ? 1 : 0;
}
