/*
 * Opens two hardware counters for the calling thread and turns their running totals into
 * instructions and branches per call. Readings are differences between two reads around a batch of
 * calls, so the counters are never reset. Each string and character is measured twice through the
 * same path, first with the empty routine and then with the real one, and the first reading gives
 * the overhead taken off the second.
 */
#include "counts/PerfCounts.h"

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Failure.h"

namespace {

// Pid 0 with cpu -1 follows the calling thread on whichever processor it runs. The attributes
// leave `disabled` at 0, so counting starts at the open. `group` is -1 for a leader, or the
// leader's descriptor, which makes the kernel schedule both counters together.
int OpenCounter(uint64_t config, int group) {
  perf_event_attr attr{};
  attr.type = PERF_TYPE_HARDWARE;
  attr.size = sizeof attr;
  attr.config = config;
  attr.exclude_kernel = 1;
  attr.exclude_hv = 1;
  return static_cast<int>(::syscall(SYS_perf_event_open, &attr, 0, -1, group, PERF_FLAG_FD_CLOEXEC));
}

// Owns both descriptors and closes them when destroyed.
class PerfSource : public CounterSource {
 public:
  PerfSource(int instructions, int branches) : instructions_(instructions), branches_(branches) {}
  ~PerfSource() override {
    ::close(instructions_);
    ::close(branches_);
  }
  bool Read(uint64_t& instructions, uint64_t& branches) override {
    // With no read_format set, each read yields one 64-bit value; a shorter read counts as
    // failure.
    return ::read(instructions_, &instructions, sizeof instructions) == sizeof instructions &&
           ::read(branches_, &branches, sizeof branches) == sizeof branches;
  }

 private:
  int instructions_, branches_;
};

struct Reading {
  uint64_t Instructions = 0, Branches = 0;
};

// The least of three readings of PerfCallsPerRead calls: an interrupt
// between the reads can only add.
Reading LeastReading(CounterSource& source, CharPosFunction entry, uint32_t chr, const char* str) {
  Reading least{UINT64_MAX, UINT64_MAX};
  for (int attempt = 0; attempt < 3; ++attempt) {
    uint64_t i0 = 0, b0 = 0, i1 = 0, b1 = 0;
    if (!source.Read(i0, b0)) throw EFailure("the performance counters cannot be read");
    for (int k = 0; k < PerfCallsPerRead; ++k) CallCandidate(entry, chr, str);
    if (!source.Read(i1, b1)) throw EFailure("the performance counters cannot be read");
    // The two minima are taken separately and may come from different attempts.
    least.Instructions = std::min(least.Instructions, i1 - i0);
    least.Branches = std::min(least.Branches, b1 - b0);
  }
  return least;
}

// Rounds to the nearest whole call: a reading of 1000 with overhead 200 gives (800 + 32) / 64 =
// 13. A reading not above the overhead gives 0 instead of wrapping around.
uint64_t PerCall(uint64_t reading, uint64_t overhead) {
  const uint64_t calls = PerfCallsPerRead;
  return reading > overhead ? (reading - overhead + calls / 2) / calls : 0;
}

}  // namespace

std::string PerfUnavailableText(int error) {
  std::string text = std::string("perf_event_open of the instructions counter failed: ") + std::strerror(error);
  if (error == ENOENT || error == ENODEV || error == EOPNOTSUPP)
    text += " (this machine has no hardware performance counters, as most virtual machines and WSL2)";
  else if (error == EACCES || error == EPERM)
    text += " (not allowed here: see /proc/sys/kernel/perf_event_paranoid)";
  else if (error == ENOSYS)
    text += " (the kernel has no performance events)";
  return text;
}

std::unique_ptr<CounterSource> OpenPerfCounters(std::string& reason) {
  const int instructions = OpenCounter(PERF_COUNT_HW_INSTRUCTIONS, -1);
  if (instructions < 0) {
    reason = PerfUnavailableText(errno);
    return nullptr;
  }
  const int branches = OpenCounter(PERF_COUNT_HW_BRANCH_INSTRUCTIONS, instructions);
  if (branches < 0) {
    // The text is built before the close, which could change errno.
    reason = PerfUnavailableText(errno);
    ::close(instructions);
    return nullptr;
  }
  return std::make_unique<PerfSource>(instructions, branches);
}

RowCounts CountWithCounters(CounterSource& source, CharPosFunction entry, const std::vector<CountedString>& strings,
                            CharPosFunction empty, uint64_t emptyInstructions, uint64_t emptyBranches) {
  RowCounts counts;
  counts.Method = "perf_event";
  for (const CountedString& s : strings) {
    StringCounts result;
    for (const char c : {'T', 'X'}) {
      const uint32_t chr = static_cast<unsigned char>(c);
      const Reading base = LeastReading(source, empty, chr, s.Data());
      const Reading measured = LeastReading(source, entry, chr, s.Data());
      // What the reads and the calling loop cost, without the empty
      // routine's own instructions.
      const uint64_t overheadInstructions = base.Instructions - std::min(base.Instructions, emptyInstructions * PerfCallsPerRead);
      // Example: a base of 500 with 1 branch per empty call leaves 500 - 64 = 436 as overhead. The
      // min keeps the unsigned subtraction from going below 0.
      const uint64_t overheadBranches = base.Branches - std::min(base.Branches, emptyBranches * PerfCallsPerRead);
      (c == 'T' ? result.T : result.X) = PerCall(measured.Instructions, overheadInstructions);
      (c == 'T' ? result.BranchesT : result.BranchesX) = PerCall(measured.Branches, overheadBranches);
    }
    counts.Strings.push_back(result);
  }
  return counts;
}
