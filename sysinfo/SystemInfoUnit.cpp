/*
 * Turns CPUID answers, a clock measurement, the set of allowed processors, uname, os-release and
 * an ELF section into short texts. The CPU text joins three parts: the identification, the
 * measured rate and a count suffix whose threads-per-core figure is cross-checked by pinned
 * threads. Overloads without arguments collect live data and hand it to overloads that take it as
 * parameters, so the latter can be run on chosen values. The version numbers make a round trip:
 * they are compiled into a section of the executable and read back from the file on disk. Failed
 * counter, affinity, thread and uname calls raise through RaiseOSError, while missing descriptive
 * data only leads to a shorter or default text.
 */
#include "sysinfo/SystemInfoUnit.h"

#include <pthread.h>
#include <sched.h>
#include <sys/utsname.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <semaphore>
#include <sstream>
#include <vector>

#include "platform/Failure.h"
#include "platform/PerformanceCounter.h"
#include "platform/ProgramPath.h"

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // Results of up to 511 characters come straight from this buffer. vsnprintf returns the full
  // length without the terminator even when it had to cut, and that length sizes the second pass.
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
  // One byte more than the text, because vsnprintf also writes a terminator; the resize below
  // removes it again.
  std::string big(static_cast<size_t>(n) + 1, '\0');
  // The first vsnprintf has used up the argument list, so it must be started afresh before it is
  // walked a second time.
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  big.resize(static_cast<size_t>(n));
  return big;
}

// ---- the version block --------------------------------------------------------
//
// The executable carries its file version in a section of its own, so that it
// can be read back from the file on disk like a version resource.

constexpr char VersionSectionName[] = ".charpos_version";
// Fifteen characters and the terminating NUL fill the array exactly, and ReadFileVersion compares
// all 16 bytes. The initializer of ToolVersionRecord spells out the same bytes and has to change
// together with this one.
constexpr char VersionMagic[16] = "CharPosFileVer1";

// This is the on-disk layout: 16 bytes of magic and four 32-bit numbers, 32 bytes without padding.
// ReadFileVersion copies section bytes straight into it, so a changed order or size makes
// executables built earlier read wrongly unless the magic changes too.
struct VersionRecord {
  char Magic[16];
  uint32_t Major;
  uint32_t Minor;
  uint32_t Release;
  uint32_t Build;
};

#ifndef CHARPOS_VERSION_MAJOR
// Only the major number is tested, so a build that defines it must define the other three as well;
// otherwise they stay undefined and the record below does not compile.
#define CHARPOS_VERSION_MAJOR 0
#define CHARPOS_VERSION_MINOR 0
#define CHARPOS_VERSION_PATCH 0
#define CHARPOS_VERSION_BUILD 0
#endif

// `used`: nothing reads the record through the program's memory, and it must
// still be in every executable that asks for its version.
__attribute__((section(".charpos_version"), used, aligned(4))) const VersionRecord ToolVersionRecord = {
    {'C', 'h', 'a', 'r', 'P', 'o', 's', 'F', 'i', 'l', 'e', 'V', 'e', 'r', '1', '\0'},
    CHARPOS_VERSION_MAJOR,
    CHARPOS_VERSION_MINOR,
    CHARPOS_VERSION_PATCH,
    CHARPOS_VERSION_BUILD,
};

// Assembles the value byte by byte, low byte first, so neither alignment nor the host's byte order
// matters: 0x34 0x12 gives 0x1234. The cast to uint8_t stops bytes from 0x80 up from being
// sign-extended. Nothing is range-checked here; the caller must know that the bytes exist.
uint32_t Read16(const std::string& d, size_t at) {
  return static_cast<uint8_t>(d[at]) | (static_cast<uint32_t>(static_cast<uint8_t>(d[at + 1])) << 8);
}
uint32_t Read32(const std::string& d, size_t at) { return Read16(d, at) | (Read16(d, at + 2) << 16); }
uint64_t Read64(const std::string& d, size_t at) { return Read32(d, at) | (static_cast<uint64_t>(Read32(d, at + 4)) << 32); }

// The bytes of the version section of an ELF file; empty when there is none.
// Every offset is checked against the file, which may be anything at all.
std::string VersionSectionOf(const std::string& file) {
  // 64 bytes is the size of the 64-bit ELF header, so the fixed header reads below stay inside the
  // file; the last one ends at 0x3E + 2 = 64. Byte 5 must be 1, little-endian, because the Read
  // functions assume that order.
  if (file.size() < 64 || file.compare(0, 4, "\x7f" "ELF") != 0 || file[5] != 1) return {};
  const bool is64 = file[4] == 2;
  if (!is64 && file[4] != 1) return {};
  const uint64_t shoff = is64 ? Read64(file, 0x28) : Read32(file, 0x20);
  const uint32_t shentsize = Read16(file, is64 ? 0x3A : 0x2E);
  const uint32_t shnum = Read16(file, is64 ? 0x3C : 0x30);
  const uint32_t shstrndx = Read16(file, is64 ? 0x3E : 0x32);
  // The sizes of a section header in the two ELF classes. Larger entries are accepted, since
  // shentsize is used as the stride, but smaller ones would let the field reads run past an entry.
  const uint32_t minEntry = is64 ? 64 : 40;
  if (shnum == 0 || shentsize < minEntry || shstrndx >= shnum) return {};
  // Compares by subtraction, after shoff is known to lie within the file, so a huge offset cannot
  // wrap around. From here on section(i) may be called for each i below shnum without further
  // checks.
  if (shoff > file.size() || static_cast<uint64_t>(shnum) * shentsize > file.size() - shoff) return {};

  struct Section {
    uint32_t Name;
    uint64_t Offset;
    uint64_t Size;
  };
  auto section = [&](uint32_t i) {
    const size_t at = static_cast<size_t>(shoff + static_cast<uint64_t>(i) * shentsize);
    // Name, offset and size sit at bytes 0, 24 and 32 of a 64-bit entry, but at 0, 16 and 20 of a
    // 32-bit one.
    if (is64) return Section{Read32(file, at), Read64(file, at + 24), Read64(file, at + 32)};
    return Section{Read32(file, at), Read32(file, at + 16), Read32(file, at + 20)};
  };
  // The first comparison has to come first: it keeps the subtraction in the second from wrapping
  // below zero.
  auto inFile = [&](const Section& s) { return s.Offset <= file.size() && s.Size <= file.size() - s.Offset; };

  const Section names = section(shstrndx);
  if (!inFile(names)) return {};
  for (uint32_t i = 0; i < shnum; ++i) {
    const Section s = section(i);
    if (s.Name >= names.Size) continue;
    const size_t nameAt = static_cast<size_t>(names.Offset + s.Name);
    const size_t room = static_cast<size_t>(names.Size - s.Name);
    // sizeof counts the terminating NUL, so 17 bytes are compared and a longer name that merely
    // begins the same way does not match. The room test keeps the comparison inside the string
    // table.
    if (room < sizeof VersionSectionName || file.compare(nameAt, sizeof VersionSectionName, VersionSectionName,
                                                         sizeof VersionSectionName) != 0)
      continue;
    if (!inFile(s)) return {};
    return file.substr(static_cast<size_t>(s.Offset), static_cast<size_t>(s.Size));
  }
  return {};
}

// ---- processor counting --------------------------------------------------------

// The processors this process may run on, in ascending order.
std::vector<int> AllowedProcessors() {
  // The kernel answers EINVAL when the mask is smaller than its own, so the mask doubles from
  // CPU_SETSIZE until it is accepted. The last size tried is 1 << 20; after that, or on another
  // error, the failure is raised.
  for (int size = CPU_SETSIZE;; size *= 2) {
    cpu_set_t* set = CPU_ALLOC(size);
    if (!set) RaiseOSError(ENOMEM, "sched_getaffinity");
    const size_t bytes = CPU_ALLOC_SIZE(size);
    CPU_ZERO_S(bytes, set);
    if (sched_getaffinity(0, bytes, set) != 0) {
      // Saved at once, because CPU_FREE may change errno before it is examined.
      const int error = errno;
      CPU_FREE(set);
      if (error == EINVAL && size < (1 << 20)) continue;
      RaiseOSError(error, "sched_getaffinity");
    }
    std::vector<int> cpus;
    for (int cpu = 0; cpu < size; ++cpu)
      if (CPU_ISSET_S(cpu, bytes, set)) cpus.push_back(cpu);
    CPU_FREE(set);
    return cpus;
  }
}

// One APIC-identifier thread. Shared between the thread and its starter, so
// that a thread left behind by a failed wait never writes into freed memory.
struct ApicWorker {
  // Starts at zero, so the thread blocks in acquire until the starter, or the destructor of
  // ApicThreads, releases it once.
  std::binary_semaphore Resume{0};
  std::atomic<bool> Cancelled{false};
  std::atomic<uint32_t> Result{0};
};

void* ApicThreadProc(void* arg) {
  // The argument is a heap-allocated shared_ptr that now belongs to this thread. Deleting it on
  // return drops the thread's share of the worker, whichever side finishes last.
  std::unique_ptr<std::shared_ptr<ApicWorker>> owned(static_cast<std::shared_ptr<ApicWorker>*>(arg));
  ApicWorker& worker = **owned;
  // Created "suspended": nothing runs until the starter has pinned us.
  worker.Resume.acquire();
  // Bits 31 to 24 of EBX in leaf 1 hold the initial APIC identifier of the processor that executes
  // the query, so this must run after the pinning. An EBX of 0x03100800 gives 3, an odd one.
  if (!worker.Cancelled.load()) worker.Result.store(QueryCpuid(1).Ebx >> 24);
  return nullptr;
}

// The threads started so far; every one is joined or let go on every path.
class ApicThreads {
 public:
  // Resumed and Joined record how far a thread has got. The destructor relies on them to decide
  // whether it must still be woken and whether it may still be joined.
  struct Entry {
    pthread_t Thread;
    std::shared_ptr<ApicWorker> Worker;
    bool Resumed = false;
    bool Joined = false;
  };
  std::vector<Entry> Entries;

  // Deadline of the wait for all threads, once it has been set.
  bool HasDeadline = false;
  // An absolute point on CLOCK_REALTIME, as pthread_timedjoin_np expects, so successive joins
  // share one limit instead of getting a second each.
  timespec Deadline{};

  ~ApicThreads() {
    // After a failure while starting them, the threads already running only
    // have one query to make: wait for them, within the same 1000 ms bound,
    // so that none is left behind. After a time-out the bound is used up and
    // they are let go; each keeps its own result entry alive.
    if (!HasDeadline) {
      clock_gettime(CLOCK_REALTIME, &Deadline);
      Deadline.tv_sec += 1;
    }
    for (Entry& e : Entries) {
      // A thread may be joined only once; a second join on the same handle is undefined.
      if (e.Joined) continue;
      if (!e.Resumed) {
        // The flag must be set before the release, since the thread reads it right after acquire.
        // It then ends without making its query, which matters because it may not have been
        // pinned.
        e.Worker->Cancelled.store(true);
        e.Worker->Resume.release();
      }
      // With a deadline already past, this still collects a thread that has ended and fails for
      // one that is running. Detaching the latter lets the system free its resources when it ends.
      if (pthread_timedjoin_np(e.Thread, nullptr, &Deadline) != 0) pthread_detach(e.Thread);
    }
  }
};

double cachedClockHz = 0;
bool clockMeasured = false;

int64_t Counter() {
  int64_t ticks;
  if (!QueryPerformanceCounter(ticks)) RaiseOSError(errno, "QueryPerformanceCounter");
  return ticks;
}

bool Bit(uint32_t value, int bit) { return (value >> bit) & 1u; }

// The model tables are indexed by model number. A null entry means there is no name, and entries
// left out at the end are null too: here models 10 to 15. Each table must keep 16 places, because
// CpuModelName checks the index against that size only.
const char* const IntelFamily4[16] = {"Intel 486 DX",     "Intel 486 DX",   "Intel 486 SX",    "Intel 486 DX/2",
                                      "Intel 486 SL",     "Intel 486 SX/2", nullptr,           "Intel 486 DX/2-WB",
                                      "Intel 486 DX/4",   "Intel 486 DX/4-WB"};
const char* const IntelFamily5[16] = {"Intel Pentium", "Intel Pentium", "Intel Pentium", nullptr, "Intel Pentium MMX",
                                      nullptr, nullptr, "Intel Mobile Pentium", "Intel Mobile Pentium MMX"};
const char* const IntelFamily6[16] = {nullptr,
                                      "Intel Pentium Pro",
                                      nullptr,
                                      "Intel Pentium II [Klamath]",
                                      nullptr,
                                      "Intel Pentium II [Deschutes]",
                                      "Intel Celeron [Mendocino]",
                                      "Intel Pentium III [Katmai]",
                                      "Intel Pentium III [Coppermine]",
                                      "Intel Pentium M [Banias]",
                                      "Intel Pentium III Xeon",
                                      "Intel Pentium III",
                                      nullptr,
                                      "Intel Pentium M [Dothan]"};
const char* const IntelFamily15[16] = {"Pentium 4 [Willamette]", "Pentium 4 [Willamette]", "Pentium 4 [Northwood]",
                                       "Pentium 4 [Prescott]", "Pentium 4 [Prescott]"};
const char* const AmdFamily4[16] = {nullptr, nullptr, nullptr, "AMD 486 DX/2", nullptr, nullptr, nullptr,
                                    "AMD 486 DX/2-WB", "AMD 486 DX/4", "AMD 486 DX/4-WB", nullptr, nullptr,
                                    nullptr, nullptr, "AMD Am5x86-WT", "AMD Am5x86-WB"};
const char* const AmdFamily5[16] = {"AMD K5/SSA5", "AMD K5",   "AMD K5",   "AMD K5",   nullptr,
                                    nullptr,       "AMD K6",   "AMD K6",   "AMD K6-2", "AMD K6-3",
                                    nullptr,       nullptr,    nullptr,    "AMD K6-2+ / K6-III+"};
const char* const AmdFamily6[16] = {"AMD Athlon",
                                    "AMD Athlon",
                                    "AMD Athlon",
                                    "AMD Duron",
                                    "AMD Athlon [Thunderbird]",
                                    nullptr,
                                    "AMD Athlon [Palamino]",
                                    "AMD Duron [Morgan]",
                                    "AMD Athlon [Thoroughbred]",
                                    nullptr,
                                    "AMD Athlon [Barton]"};
const char* const AmdFamily15[16] = {nullptr, nullptr, nullptr, nullptr, "AMD Athlon 64", "AMD Athlon 64 FX / Opteron"};

// The vendor text must match exactly. The family is the one CpuIdentificationText has already
// widened, so 15 is found only when the extended-family digits are zero; 0xAF, for instance, has
// no table.
const char* const* ModelTable(const std::string& vendorText, uint32_t family) {
  if (vendorText == "GenuineIntel") {
    switch (family) {
      case 4: return IntelFamily4;
      case 5: return IntelFamily5;
      case 6: return IntelFamily6;
      case 15: return IntelFamily15;
    }
  } else if (vendorText == "AuthenticAMD") {
    switch (family) {
      case 4: return AmdFamily4;
      case 5: return AmdFamily5;
      case 6: return AmdFamily6;
      case 15: return AmdFamily15;
    }
  }
  return nullptr;
}

// Stops at the first NUL or at limit, whichever comes first, so it also works on arrays that are
// completely filled and carry no terminator.
std::string CString(const char* text, size_t limit) {
  size_t n = 0;
  while (n < limit && text[n] != '\0') ++n;
  return std::string(text, n);
}

std::string ReadWholeFile(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  // Tells a file that cannot be opened from an empty one: both give an empty text, but the empty
  // file leaves ok true.
  ok = static_cast<bool>(in);
  if (!ok) return {};
  std::ostringstream content;
  content << in.rdbuf();
  ok = !in.bad();
  return content.str();
}

}  // namespace

// ---- clock ---------------------------------------------------------------------

uint64_t ReadTimeStampCounter() {
  uint32_t low, high;
  // The counter arrives in two 32-bit halves, EDX above EAX. The volatile keeps the compiler from
  // treating two readings as one and the same value.
  asm volatile("rdtsc" : "=a"(low), "=d"(high));
  return (static_cast<uint64_t>(high) << 32) | low;
}

double CpuClockHz() {
  // Only a finished measurement sets the flag, so a call that raised is followed by a new attempt.
  if (clockMeasured) return cachedClockHz;
  int64_t f;
  if (!QueryPerformanceFrequency(f)) RaiseOSError(errno, "QueryPerformanceFrequency");
  const int64_t t0 = Counter();
  // Half a second of warming up, so that the processor has left any idle clock.
  while (Counter() < t0 + f / 2) {
  }
  // Both ends of the interval read the performance counter first and the time-stamp counter
  // directly after it. The small delay between the two is then about the same at each end and
  // largely cancels out in the differences.
  const int64_t t1 = Counter();
  const uint64_t c1 = ReadTimeStampCounter();
  int64_t t2;
  do {
    t2 = Counter();
  } while (t2 < t1 + f / 4);
  const uint64_t c2 = ReadTimeStampCounter();
  // The rate is cycles times counter frequency divided by counter ticks. With f = 1000000000,
  // 250000000 ticks and 750000000 cycles, the product is 7.5e17, which fits in 64 bits, and the
  // result is 3e9 Hz.
  int64_t product;
  if (!__builtin_mul_overflow(static_cast<int64_t>(c2 - c1), f, &product)) {
    cachedClockHz = static_cast<double>(product) / static_cast<double>(t2 - t1);
  } else {
    // Only after a very long stall between the two readings; the rate is
    // still right when taken in floating point.
    cachedClockHz = static_cast<double>(c2 - c1) * static_cast<double>(f) / static_cast<double>(t2 - t1);
  }
  clockMeasured = true;
  return cachedClockHz;
}

// ---- processor counts ------------------------------------------------------------

uint32_t SystemProcessorCount() { return static_cast<uint32_t>(AllowedProcessors().size()); }

bool AnyOddApicId(const ProcessorCounts& counts) {
  const std::vector<int> cpus = AllowedProcessors();
  ApicThreads threads;
  // With the room reserved, push_back neither reallocates nor throws for lack of memory; a throw
  // there would leave a started thread without an entry.
  threads.Entries.reserve(counts.LogicalProcessors);
  for (uint32_t i = 0; i < counts.LogicalProcessors; ++i) {
    auto worker = std::make_shared<ApicWorker>();
    // pthread_create passes on a plain pointer only, so a shared_ptr on the heap carries the
    // thread's share. The thread deletes it; if the thread was never created, it is still ours to
    // delete.
    auto* arg = new std::shared_ptr<ApicWorker>(worker);
    pthread_t thread;
    if (const int error = pthread_create(&thread, nullptr, ApicThreadProc, arg)) {
      delete arg;
      RaiseOSError(error, "CreateThread");
    }
    // Entered before anything below can raise, so the destructor of ApicThreads wakes, cancels and
    // joins this thread if pinning fails.
    threads.Entries.push_back({thread, worker});
    ApicThreads::Entry& entry = threads.Entries.back();
    // The i-th processor this process may use; there is none when the
    // counts claim more processors than the process has.
    if (i >= cpus.size()) RaiseOSError(EINVAL, "SetThreadAffinityMask");
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpus[i], &one);
    if (const int error = pthread_setaffinity_np(thread, sizeof one, &one))
      RaiseOSError(error, "SetThreadAffinityMask");
    entry.Resumed = true;
    // Comes after the pinning has succeeded, so the query runs on the chosen processor.
    entry.Worker->Resume.release();
  }

  if (clock_gettime(CLOCK_REALTIME, &threads.Deadline) != 0) RaiseOSError(errno, "WaitForMultipleObjects");
  threads.Deadline.tv_sec += 1;  // 1000 ms for all of them together
  threads.HasDeadline = true;
  for (ApicThreads::Entry& entry : threads.Entries) {
    if (const int error = pthread_timedjoin_np(entry.Thread, nullptr, &threads.Deadline))
      RaiseOSError(error, "WaitForMultipleObjects");
    entry.Joined = true;
  }
  // Reached only after each thread has been joined, so each result is final. With no threads the
  // answer is false.
  for (const ApicThreads::Entry& entry : threads.Entries)
    if (entry.Worker->Result.load() & 1u) return true;
  return false;
}

ProcessorCounts CountAmdProcessors(uint32_t logicalProcessors, ApicCheck anyOdd) {
  ProcessorCounts counts;
  counts.LogicalProcessors = logicalProcessors;
  const uint32_t maxStandard = QueryCpuid(0).Eax;
  // Each early return leaves one thread per core and one core per package, the defaults of
  // ProcessorCounts, unless the core count has been set before.
  if (maxStandard == 0) return counts;
  const CpuidRegisters leaf1 = QueryCpuid(1);
  // Bit 28 of EDX says whether the processor count in bits 23 to 16 of EBX is meaningful.
  if (!Bit(leaf1.Edx, 28)) return counts;
  const uint32_t perPackage = (leaf1.Ebx >> 16) & 0xFF;
  if (perPackage == 0) return counts;
  if (QueryCpuid(0x80000000).Eax < 0x80000008) return counts;
  // The low byte of ECX holds the number of cores minus one. With 7 there and 16 processors per
  // package, this gives 8 cores and then 16 / 8 = 2 threads per core.
  counts.CoresPerPackage = (QueryCpuid(0x80000008).Ecx & 0xFF) + 1;
  // The division rounds down, so 6 processors over 8 cores would give 0; the lower bound of 1
  // keeps the count usable as a divisor.
  counts.ThreadsPerCore = std::max<uint32_t>(perPackage / counts.CoresPerPackage, 1);
  // The costly check with threads runs only when the division suggests several threads per core.
  // If no allowed processor within the count has an odd identifier, the figure goes back to 1.
  if (counts.ThreadsPerCore > 1 && !anyOdd(counts)) counts.ThreadsPerCore = 1;
  return counts;
}

ProcessorCounts CountOtherProcessors(uint32_t logicalProcessors, ApicCheck anyOdd) {
  ProcessorCounts counts;
  counts.LogicalProcessors = logicalProcessors;
  const uint32_t maxStandard = QueryCpuid(0).Eax;
  // Bits 31 to 26 of EAX hold the core count minus one: 0x1C004121 gives 7 + 1 = 8. Unlike in
  // CountAmdProcessors, this is set before the leaf 1 test, so the core count survives an early
  // return there.
  if (maxStandard >= 4) counts.CoresPerPackage = (QueryCpuid(4).Eax >> 26) + 1;
  if (maxStandard == 0) return counts;
  const CpuidRegisters leaf1 = QueryCpuid(1);
  if (!Bit(leaf1.Edx, 28)) return counts;
  const uint32_t perPackage = (leaf1.Ebx >> 16) & 0xFF;
  counts.ThreadsPerCore = std::max<uint32_t>(perPackage / counts.CoresPerPackage, 1);
  if (counts.ThreadsPerCore > 1 && !anyOdd(counts)) counts.ThreadsPerCore = 1;
  return counts;
}

ProcessorCounts CountAmdProcessors() { return CountAmdProcessors(SystemProcessorCount()); }
ProcessorCounts CountOtherProcessors() { return CountOtherProcessors(SystemProcessorCount()); }

std::string ProcessorCountSuffix(const ProcessorCounts& counts) {
  std::string suffix;
  // A single processor gives an empty suffix. For 16 processors with 2 threads and 8 cores the
  // text is ", 16 logical CPUs, 8 CPU cores, 1 physical CPUs"; the core figure is the total over
  // the packages.
  if (counts.LogicalProcessors > 1) {
    const uint32_t threads = std::max<uint32_t>(counts.ThreadsPerCore, 1);
    const uint32_t cores = std::max<uint32_t>(counts.CoresPerPackage, 1);
    if (threads > 1) suffix += Format(", %u logical CPUs", counts.LogicalProcessors);
    if (cores > 1) suffix += Format(", %u CPU cores", counts.LogicalProcessors / threads);
    // A process allowed on fewer processors than one package has (taskset, a
    // container) still runs on one physical processor, not on none.
    suffix += Format(", %u physical CPUs", std::max<uint32_t>(counts.LogicalProcessors / (threads * cores), 1));
  }
  return suffix;
}

// ---- CPU text --------------------------------------------------------------------

std::string CpuModelName(const std::string& vendorText, uint32_t family, uint32_t model) {
  const char* const* table = ModelTable(vendorText, family);
  // The range test must precede the table access, because extended-model digits can raise the
  // model to 16 and above.
  if (!table || model >= 16 || !table[model]) return {};
  return table[model];
}

std::string BrandText(const CpuidRegisters& b2, const CpuidRegisters& b3, const CpuidRegisters& b4) {
  std::string raw;
  // Three leaves of four registers give 48 characters. Each register holds four of them, lowest
  // byte first, so an EAX of 0x20444D41 reads "AMD ".
  for (const CpuidRegisters* r : {&b2, &b3, &b4})
    for (uint32_t reg : {r->Eax, r->Ebx, r->Ecx, r->Edx})
      for (int b = 0; b < 4; ++b) raw += static_cast<char>(reg >> (8 * b));
  raw = CString(raw.data(), raw.size());
  size_t start = 0;
  while (start < raw.size() && (static_cast<unsigned char>(raw[start]) <= ' ' || raw[start] == '\x7f')) ++start;
  return raw.substr(start);
}

std::string CpuIdentificationText() {
  const CpuidRegisters leaf0 = QueryCpuid(0);
  const std::string vendorText = VendorText(leaf0);
  std::string text;
  // Without leaf 1 there is no signature to decode, so the text stays empty, even though the
  // vendor is known.
  if (leaf0.Eax < 1) return text;
  const uint32_t eax = QueryCpuid(1).Eax;
  const uint32_t type = (eax >> 12) & 0x3;
  uint32_t family = (eax >> 8) & 0xF;
  uint32_t model = (eax >> 4) & 0xF;
  const uint32_t stepping = eax & 0xF;
  if (family == 15) {
    // Shown like the model: the extended-family digits in front of the base
    // family, so signature 0x00A00F11 reads "family 0AF" (the kernel's
    // family 25 is the sum instead, 15 + 10).
    family += 16 * ((eax >> 20) & 0xFF);
    model += 16 * ((eax >> 16) & 0xF);
    // The wider fields leave room for the extended digits. The signature 0x00A00F11 gives type 0,
    // family 0AF, model 01, stepping 1.
    text = Format("%s, type %.1X, family %.3X, model %.2X, stepping %.1X", vendorText.c_str(), type, family, model,
                  stepping);
  } else {
    text = Format("%s, type %.1X, family %.1X, model %.1X, stepping %.1X", vendorText.c_str(), type, family, model,
                  stepping);
  }
  // EAX of leaf 0x80000000 is the highest extended leaf. The brand spans three leaves, so the last
  // of them must be there before the first is read; otherwise the model tables supply the name.
  if (QueryCpuid(0x80000000).Eax >= 0x80000004) {
    const std::string brand = BrandText(QueryCpuid(0x80000002), QueryCpuid(0x80000003), QueryCpuid(0x80000004));
    text = brand + " (" + text + ")";
  } else {
    const std::string name = CpuModelName(vendorText, family, model);
    if (!name.empty()) text = name + " (" + text + ")";
  }
  return text;
}

std::string FormatCpuDescription(const std::string& identification, double mhz, const std::string& suffix) {
  // printf takes the decimal separator from the locale.
  return Format("%s, %.1f MHz%s", identification.c_str(), mhz, suffix.c_str());
}

std::string CpuDescriptionText() {
  const std::string vendorText = VendorText(QueryCpuid(0));
  const double mhz = CpuClockHz() / 1000000;
  const std::string identification = CpuIdentificationText();
  // The two ways of counting differ in where the core count comes from: extended leaf 0x80000008
  // for this vendor, leaf 4 for the others.
  const ProcessorCounts counts = vendorText == "AuthenticAMD" ? CountAmdProcessors() : CountOtherProcessors();
  return FormatCpuDescription(identification, mhz, ProcessorCountSuffix(counts));
}

// ---- operating system ------------------------------------------------------------

void ParseKernelRelease(const std::string& release, uint32_t& major, uint32_t& minor, uint32_t& patch) {
  // Parts that are absent stay 0 and parsing stops at the first character that does not fit:
  // "6.8.0-45-generic" gives 6, 8, 0 and "5.15" gives 5, 15, 0.
  uint32_t parts[3] = {0, 0, 0};
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    if (at >= release.size() || release[at] < '0' || release[at] > '9') break;
    uint64_t value = 0;
    while (at < release.size() && release[at] >= '0' && release[at] <= '9') {
      value = value * 10 + static_cast<uint64_t>(release[at] - '0');
      // Clamping after each digit keeps the next multiplication by 10 far inside 64 bits, so a
      // digit run of whatever length ends at 0xFFFFFFFF instead of wrapping.
      if (value > 0xFFFFFFFFu) value = 0xFFFFFFFFu;
      ++at;
    }
    parts[i] = static_cast<uint32_t>(value);
    if (at >= release.size() || release[at] != '.') break;
    ++at;
  }
  major = parts[0];
  minor = parts[1];
  patch = parts[2];
}

std::string PrettyNameOf(const std::string& osRelease) {
  std::istringstream lines(osRelease);
  std::string line;
  std::string value;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    // 12 is the length of "PRETTY_NAME=".
    std::string raw = line.substr(12);
    // The loop goes on after a match, so when the key occurs more than once the last line wins;
    // clearing keeps the values from being joined together.
    value.clear();
    if (!raw.empty() && (raw[0] == '"' || raw[0] == '\'')) {
      const char quote = raw[0];
      for (size_t i = 1; i < raw.size() && raw[i] != quote; ++i) {
        // Inside double quotes a backslash makes the next character literal, so an escaped quote
        // does not end the value. In single quotes it is an ordinary character, and as the last
        // character of the line it stands for itself.
        if (raw[i] == '\\' && quote == '"' && i + 1 < raw.size()) ++i;
        value += raw[i];
      }
    } else {
      value = raw;
    }
  }
  return value;
}

OsVersionRecord ReadOsVersion() {
  utsname names;
  if (uname(&names) != 0) RaiseOSError(errno, "GetVersionEx");
  OsVersionRecord record;
  record.PlatformId = OsPlatformLinux;
  ParseKernelRelease(names.release, record.MajorVersion, record.MinorVersion, record.BuildNumber);
  bool ok = false;
  std::string osRelease = ReadWholeFile("/etc/os-release", ok);
  // The second path is the standard fallback. If neither file can be read, the distribution text
  // is empty and the version numbers are still returned.
  if (!ok) osRelease = ReadWholeFile("/usr/lib/os-release", ok);
  const std::string pretty = PrettyNameOf(osRelease);
  // Copies at most one character less than the field holds, so a longer name is cut.
  std::strncpy(record.CSDVersion, pretty.c_str(), sizeof record.CSDVersion - 1);
  return record;
}

std::string OsDescriptionText(const OsVersionRecord& r) {
  std::string text;
  if (r.PlatformId == OsPlatformNT) {
    // The name depends on the exact major and minor pair; a pair not listed adds no name. Version
    // 5.1 with build 2600 gives "Windows XP (NT.5.1.2600) " followed by the service-pack text.
    if (r.MajorVersion == 3 && r.MinorVersion == 51) text = "Windows NT 3.51";
    else if (r.MajorVersion == 4 && r.MinorVersion == 0) text = "Windows NT 4.0";
    else if (r.MajorVersion == 5 && r.MinorVersion == 0) text = "Windows 2000";
    else if (r.MajorVersion == 5 && r.MinorVersion == 1) text = "Windows XP";
    else if (r.MajorVersion == 5 && r.MinorVersion == 2) text = "Windows Server 2003";
    else if (r.MajorVersion == 6 && r.MinorVersion == 0) text = "Windows Vista";
    text += " (NT.";
  } else if (r.PlatformId == OsPlatformWindows) {
    if (r.MajorVersion == 4 && r.MinorVersion == 0) text = "Windows 95";
    else if (r.MajorVersion == 4 && r.MinorVersion == 10) text = "Windows 98";
    else if (r.MajorVersion == 4 && r.MinorVersion == 90) text = "Windows Me";
    text += " (9x.";
  } else if (r.PlatformId == OsPlatformLinux) {
    text = "Linux (";
  }
  text += Format("%d.%d.%d", static_cast<int>(r.MajorVersion), static_cast<int>(r.MinorVersion),
                 static_cast<int>(r.BuildNumber));
  text += ") ";
  // Bounded by the size of the field, so a record whose text fills it completely is read no
  // further than its end.
  text += CString(r.CSDVersion, sizeof r.CSDVersion);
  return text;
}

std::string OsDescriptionText() { return OsDescriptionText(ReadOsVersion()); }

// ---- version -----------------------------------------------------------------------

FileVersion ReadFileVersion(const std::string& fileName) {
  FileVersion version;
  bool ok = false;
  const std::string file = ReadWholeFile(fileName, ok);
  const std::string block = ok ? VersionSectionOf(file) : std::string();
  // An unreadable file and a file without the section are reported alike. A section that is too
  // short or has another magic returns the untouched default instead, without this text.
  if (block.empty()) {
    version.Text = "No version info";
    return version;
  }
  VersionRecord record;
  if (block.size() < sizeof record) return version;
  // Copied rather than cast, since the bytes in the string need not be aligned for the record's
  // 32-bit fields.
  std::memcpy(&record, block.data(), sizeof record);
  if (std::memcmp(record.Magic, VersionMagic, sizeof VersionMagic) != 0) return version;
  version.Major = record.Major;
  version.Minor = record.Minor;
  version.Release = record.Release;
  version.Build = record.Build;
  version.Text = Format("%u.%u.%u.%u", version.Major, version.Minor, version.Release, version.Build);
  return version;
}

std::string ToolVersionText() {
  // Reads the whole executable from disk on each call; nothing is kept.
  const FileVersion v = ReadFileVersion(ProgramFilePath());
  return Format("%u.%u.%u", v.Major, v.Minor, v.Release);
}

std::string CompilerText() {
#if defined(__clang__)
  // Clang defines the __GNUC__ macros as well, so it has to be tested first or it would be
  // reported as GCC.
  return Format("Clang-%d.%d.%d", __clang_major__, __clang_minor__, __clang_patchlevel__);
#else
  return Format("GCC-%d.%d.%d", __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__);
#endif
}

// A fixed text: no compiler option changes it.
std::string CompilerSettingsText() { return std::string("R-") + " Q-" + " O+"; }

// ---- features and target -------------------------------------------------------------

std::string FeatureText(const CpuInfo& cpu) {
  // The vendor serves as an index, so a value outside the table is replaced by the unknown entry.
  // Each feature below brings its own leading blank, which makes an absent one leave no gap.
  std::string text = cpu.Vendor < VendorCount ? VendorNames[cpu.Vendor] : VendorNames[VendorUnknown];
  if (cpu.Features.Has(CpuFeature::Mmx)) text += " MMX";
  if (cpu.Features.Has(CpuFeature::Sse)) text += " SSE";
  if (cpu.Features.Has(CpuFeature::Sse2)) text += " SSE2";
  if (cpu.Features.Has(CpuFeature::Sse3)) text += " SSE3";
  return text;
}

std::string FeatureText() { return FeatureText(CurrentCpu); }

std::string TargetFileTag(CpuTarget target, const CpuInfo& cpu) {
  const char* name = target < TargetCount ? TargetNames[target] : TargetNames[TargetRTLReplacement];
  // The order of the CpuTarget values matters here: those after TargetBlendedSSE2 return the name
  // alone, so a new target has to be placed on the right side of it.
  if (target > TargetBlendedSSE2) return name;
  const char* vendor = cpu.Vendor < VendorCount ? VendorNames[cpu.Vendor] : VendorNames[VendorUnknown];
  // Family and model are decimal here, while the CPU text shows them in hexadecimal: model 13 ends
  // the tag as "_M13" but reads "model D" there.
  return Format("%s_%s_F%d_M%d", name, vendor, cpu.Family, cpu.Model);
}

std::string TargetFileTag() { return TargetFileTag(CurrentTarget, CurrentCpu); }
