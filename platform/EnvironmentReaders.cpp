// The readers of the run's environment on Linux: /proc, /etc and the system
// calls behind the parsers of Environment.cpp.
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Environment.h"
#include "platform/WholeFile.h"

namespace {

std::string FileText(const char* path) {
  bool ok = false;
  // The success flag is dropped; callers judge only by the text they get.
  return ReadWholeFile(path, ok);
}

}  // namespace

int CurrentProcessor() { return sched_getcpu(); }

std::optional<int> CurrentNice() {
  // getpriority may return -1 as a valid nice value, so only errno, cleared beforehand, tells
  // failure from success.
  errno = 0;
  // Linux keeps the nice value per thread, hence the thread id: the result describes the caller,
  // not the whole process.
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  if (errno != 0) return std::nullopt;
  return nice;
}

std::optional<long long> ReadStealTicks(int cpu) { return ParseStealTicks(FileText("/proc/stat"), cpu); }

double ClockTicksPerSecond() {
  const long ticks = sysconf(_SC_CLK_TCK);
  // Never returns zero or less, since Finish divides by it.
  return ticks > 0 ? static_cast<double>(ticks) : 100.0;
}

std::string KernelText() {
  utsname name{};
  if (uname(&name) != 0) return "";
  return std::string(name.sysname) + " " + name.release + " " + name.version + " " + name.machine;
}

std::string DistributionText() { return ParseDistribution(FileText("/etc/os-release")); }
