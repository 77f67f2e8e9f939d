// Linux only: namespaces, Landlock and seccomp.
#include "platform/ProcessConfinement.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/ProcessConfinementRules.h"

void AddEmulatorRules32(std::vector<FilterRule>& rules) {
#define RULES rules
#include "platform/ProcessConfinementCalls.inc"
#undef RULES
}

namespace {

// Writes `text` to a file of /proc/self, without allocating.
bool WriteProcFile(const char* path, const char* text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const size_t length = std::strlen(text);
  const bool written = write(fd, text, length) == static_cast<ssize_t>(length);
  close(fd);
  return written;
}

// "ID ID 1\n": the one id mapped to itself.
void IdMap(unsigned id, char (&line)[40]) {
  char digits[12];
  int n = 0;
  do digits[n++] = static_cast<char>('0' + id % 10);
  while ((id /= 10) != 0);
  char* at = line;
  for (int copy = 0; copy < 2; ++copy) {
    for (int i = n - 1; i >= 0; --i) *at++ = digits[i];
    *at++ = ' ';
  }
  *at++ = '1';
  *at++ = '\n';
  *at = '\0';
}

}  // namespace

int EnterOwnUserNamespaceQuietly() {
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (unshare(CLONE_NEWUSER) != 0) return errno;
  char user[40], group[40];
  IdMap(uid, user);
  IdMap(gid, group);
  // Where the system refuses the maps, the process still reads files as its
  // own user (its credentials outside are unchanged); only root's override of
  // other users' file modes is lost, which a file to load seldom needs.
  if (WriteProcFile("/proc/self/setgroups", "deny")) WriteProcFile("/proc/self/gid_map", group);
  WriteProcFile("/proc/self/uid_map", user);
  return 0;
}

bool EnterOwnUserNamespace(std::string& why) {
  const int error = EnterOwnUserNamespaceQuietly();
  if (error != 0) why = std::string("unshare: ") + std::strerror(error);
  return error == 0;
}

namespace {

// The kernel's Landlock structures and rights, by number: the system's
// header may be older than the kernel.
struct LandlockRuleset {
  uint64_t Fs = 0, Net = 0, Scoped = 0;
};
constexpr uint32_t LandlockVersionFlag = 1;  // LANDLOCK_CREATE_RULESET_VERSION
constexpr uint64_t FsWriting = (1ull << 1)      // write to a file
                               | (1ull << 4) | (1ull << 5)  // remove a folder, a file
                               | (0x7full << 6);            // make a device, folder, file, socket, fifo, link
constexpr uint64_t FsRefer = 1ull << 13;     // link or rename across folders (version 2)
constexpr uint64_t FsTruncate = 1ull << 14;  // truncate (version 3)
constexpr uint64_t NetTcp = 3;               // bind and connect TCP (version 4)
constexpr uint64_t ScopedAll = 3;            // abstract sockets and signals of other domains (version 6)

int EnterLandlock(int version) {
  LandlockRuleset ruleset;
  ruleset.Fs = FsWriting | (version >= 2 ? FsRefer : 0) | (version >= 3 ? FsTruncate : 0);
  size_t size = sizeof ruleset.Fs;
  if (version >= 4) {
    ruleset.Net = NetTcp;
    size += sizeof ruleset.Net;
  }
  if (version >= 6) {
    ruleset.Scoped = ScopedAll;
    size += sizeof ruleset.Scoped;
  }
  // No rule adds any right back: what the ruleset handles is refused everywhere.
  const int fd = static_cast<int>(syscall(__NR_landlock_create_ruleset, &ruleset, size, 0));
  if (fd < 0) return errno;
  const int error = syscall(__NR_landlock_restrict_self, fd, 0) == 0 ? 0 : errno;
  close(fd);
  return error;
}

class RuleWriter {
 public:
  RuleWriter(std::vector<sock_filter>& code, std::vector<size_t>& pidAt) : code_(code), pidAt_(pidAt) {}

  void Write(const FilterRule& rule) {
    using K = FilterRule::Kind;
    const size_t begin = code_.size();
    Jump(BPF_JEQ, static_cast<uint32_t>(rule.Nr), 0, 0);
    switch (rule.Is) {
      case K::Refuse: Return(Refused); break;
      case K::Missing: Return(SECCOMP_RET_ERRNO | ENOSYS); break;
      case K::SelfPid:
        LoadArgument(rule.Arg);
        ComparePid(1, 0);
        Return(Refused);
        break;
      case K::SelfOrZero:
        LoadArgument(rule.Arg);
        Jump(BPF_JEQ, 0, 2, 0);
        ComparePid(1, 0);
        Return(Refused);
        break;
      case K::ArgumentIs:
        LoadArgument(rule.Arg);
        Jump(BPF_JEQ, rule.A, 1, 0);
        Return(Refused);
        break;
      case K::NotOneOf:
        LoadArgument(rule.Arg);
        Jump(BPF_JEQ, rule.A, 1, 0);
        Jump(BPF_JEQ, rule.B, 0, 1);
        Return(Refused);
        break;
      case K::Clear:
        LoadArgument(rule.Arg);
        Jump(BPF_JSET, rule.A, 0, 1);
        Return(Refused);
        break;
    }
    // The next rule starts here, the number in the accumulator again; the
    // bodies are short enough for a conditional jump's eight bits.
    code_[begin].jf = static_cast<uint8_t>(code_.size() - begin - 1);
    LoadNumber();
  }

  void LoadNumber() { code_.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))); }
  void Return(uint32_t action) { code_.push_back(BPF_STMT(BPF_RET | BPF_K, action)); }
  void Jump(uint16_t how, uint32_t value, uint8_t yes, uint8_t no) {
    code_.push_back(BPF_JUMP(static_cast<uint16_t>(BPF_JMP | how | BPF_K), value, yes, no));
  }

  static constexpr uint32_t Refused = SECCOMP_RET_ERRNO | EPERM;

 private:
  void LoadArgument(int arg) {
    // The low half: every argument compared is an int or int-sized flags.
    code_.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(offsetof(seccomp_data, args) + 8 * arg)));
  }
  void ComparePid(uint8_t yes, uint8_t no) {
    pidAt_.push_back(code_.size());
    Jump(BPF_JEQ, 0, yes, no);
  }

  std::vector<sock_filter>& code_;
  std::vector<size_t>& pidAt_;
};

}  // namespace

int LandlockVersion() {
  const long version = syscall(__NR_landlock_create_ruleset, nullptr, 0, LandlockVersionFlag);
  return version > 0 ? static_cast<int>(version) : 0;
}

EmulatorConfinement::EmulatorConfinement() : landlock_(LandlockVersion()) {
  RuleWriter out(code_, pidAt_);
  std::vector<FilterRule> rules64, rules32;
  AddEmulatorRules64(rules64);
  AddEmulatorRules32(rules32);
  // The emulator is a host program of either table; calls of the x32 table
  // (numbers with bit 30 set) and of any other architecture end it.
  constexpr uint32_t X32Bit = 0x40000000;
  code_.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
  out.Jump(BPF_JEQ, AUDIT_ARCH_I386, 2, 0);    // to the jump below
  out.Jump(BPF_JEQ, AUDIT_ARCH_X86_64, 2, 0);  // past it
  out.Return(SECCOMP_RET_KILL_PROCESS);
  const size_t to32 = code_.size();
  code_.push_back(BPF_STMT(BPF_JMP | BPF_JA, 0));  // the 32-bit rules, placed after the 64-bit ones
  out.LoadNumber();
  out.Jump(BPF_JSET, X32Bit, 0, 1);
  out.Return(SECCOMP_RET_KILL_PROCESS);
  for (const FilterRule& rule : rules64) out.Write(rule);
  out.Return(SECCOMP_RET_ALLOW);
  code_[to32].k = static_cast<uint32_t>(code_.size() - to32 - 1);
  out.LoadNumber();
  for (const FilterRule& rule : rules32) out.Write(rule);
  out.Return(SECCOMP_RET_ALLOW);
}

int EmulatorConfinement::Enter(pid_t self) {
  for (size_t at : pidAt_) code_[at].k = static_cast<uint32_t>(self);
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return errno;
  // Best effort: without a namespace the process keeps its user's rights,
  // which the filter and Landlock narrow.
  EnterOwnUserNamespaceQuietly();
  if (landlock_ > 0) EnterLandlock(landlock_);
  if (code_.size() > BPF_MAXINSNS) return E2BIG;
  sock_fprog filter{static_cast<unsigned short>(code_.size()), code_.data()};
  if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) return errno;
  return 0;
}
