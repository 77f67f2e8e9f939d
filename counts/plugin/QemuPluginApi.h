/* The part of qemu's TCG plugin interface this plugin uses, declared here
 * because the distribution's qemu-user ships the emulator without its plugin
 * header. Written from qemu's documented plugin API, interface version 1
 * (qemu 6.0 up to 8.x); the emulator hands its own range of versions to
 * qemu_plugin_install, which the plugin checks before it relies on any of
 * these. Only C types with a fixed layout appear here. */
#ifndef CHARPOS_QEMU_PLUGIN_API_H
#define CHARPOS_QEMU_PLUGIN_API_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#define CHARPOS_PLUGIN_EXPORT __attribute__((visibility("default")))

/* The interface version this plugin is written against. */
#define CHARPOS_QEMU_PLUGIN_VERSION 1

typedef uint64_t qemu_plugin_id_t;

typedef struct qemu_info_t {
  const char *target_name; /* "i386" for qemu-i386 */
  struct {
    int min; /* the oldest interface version the emulator still loads */
    int cur; /* the newest it offers */
  } version;
  bool system_emulation;
  union {
    struct {
      int smp_vcpus;
      int max_vcpus;
    } system;
  };
} qemu_info_t;

struct qemu_plugin_tb;
struct qemu_plugin_insn;

enum qemu_plugin_cb_flags {
  QEMU_PLUGIN_CB_NO_REGS,
  QEMU_PLUGIN_CB_R_REGS,
  QEMU_PLUGIN_CB_RW_REGS,
};

typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void *userdata);
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void *userdata);
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb *tb);

/* Provided by the emulator, resolved when it loads the plugin. */
void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_insn_exec_cb(struct qemu_plugin_insn *insn, qemu_plugin_vcpu_udata_cb_t cb,
                                            enum qemu_plugin_cb_flags flags, void *userdata);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void *userdata);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *tb);
struct qemu_plugin_insn *qemu_plugin_tb_get_insn(const struct qemu_plugin_tb *tb, size_t idx);
const void *qemu_plugin_insn_data(const struct qemu_plugin_insn *insn);
size_t qemu_plugin_insn_size(const struct qemu_plugin_insn *insn);

/* Provided by the plugin: the version it was written for, read before
 * qemu_plugin_install is called, and the entry point. */
CHARPOS_PLUGIN_EXPORT extern int qemu_plugin_version;
CHARPOS_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc, char **argv);

#endif
