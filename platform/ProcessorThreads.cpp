#include "platform/ProcessorThreads.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>
#include <semaphore>
#include <vector>

#include "platform/Failure.h"
#include "platform/FixedTexts.h"

namespace {

// One pinned thread's state. Shared between the thread and its starter, so
// that a thread left behind by a failed wait never writes into freed memory.
struct Worker {
  explicit Worker(PinnedWork work) : Work(work) {}
  PinnedWork Work;
  std::binary_semaphore Resume{0};
  std::atomic<bool> Cancelled{false};
  std::atomic<uint32_t> Result{0};
};

void* ThreadProc(void* arg) {
  std::unique_ptr<std::shared_ptr<Worker>> owned(static_cast<std::shared_ptr<Worker>*>(arg));
  Worker& worker = **owned;
  // Created "suspended": nothing runs until the starter has pinned us.
  worker.Resume.acquire();
  if (!worker.Cancelled.load()) worker.Result.store(worker.Work());
  return nullptr;
}

// Now plus `timeoutMs` on the clock the timed joins use; false when the
// clock cannot be read.
bool DeadlineAfter(int timeoutMs, timespec& deadline) {
  if (clock_gettime(CLOCK_REALTIME, &deadline) != 0) return false;
  deadline.tv_sec += timeoutMs / 1000;
  deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  return true;
}

// The threads started so far; every one is joined or let go on every path.
class PinnedThreads {
 public:
  struct Entry {
    pthread_t Thread;
    std::shared_ptr<Worker> State;
    bool Resumed = false;
    bool Joined = false;
  };
  std::vector<Entry> Entries;

  explicit PinnedThreads(int timeoutMs) : timeoutMs_(timeoutMs) {}

  // Deadline of the wait for all threads, once it has been set.
  bool HasDeadline = false;
  timespec Deadline{};

  ~PinnedThreads() {
    // After a failure while starting them, the threads already running only
    // have their work to finish: wait for them, within the same bound, so
    // that none is left behind. After a time-out the bound is used up and
    // they are let go; each keeps its own state alive.
    if (!HasDeadline) DeadlineAfter(timeoutMs_, Deadline);
    for (Entry& e : Entries) {
      if (e.Joined) continue;
      if (!e.Resumed) {
        e.State->Cancelled.store(true);
        e.State->Resume.release();
      }
      if (pthread_timedjoin_np(e.Thread, nullptr, &Deadline) != 0) pthread_detach(e.Thread);
    }
  }

 private:
  int timeoutMs_;
};

}  // namespace

std::vector<int> AllowedProcessors() {
  for (int size = CPU_SETSIZE;; size *= 2) {
    cpu_set_t* set = CPU_ALLOC(size);
    if (!set) RaiseOSError(ENOMEM, "sched_getaffinity");
    const size_t bytes = CPU_ALLOC_SIZE(size);
    CPU_ZERO_S(bytes, set);
    if (sched_getaffinity(0, bytes, set) != 0) {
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

std::vector<uint32_t> RunPinnedToEachProcessor(uint32_t count, PinnedWork work, int timeoutMs) {
  const std::vector<int> cpus = AllowedProcessors();
  PinnedThreads threads(timeoutMs);
  threads.Entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    auto state = std::make_shared<Worker>(work);
    auto* arg = new std::shared_ptr<Worker>(state);
    pthread_t thread;
    if (const int error = pthread_create(&thread, nullptr, ThreadProc, arg)) {
      delete arg;
      RaiseOSError(error, ThreadStartCallName);
    }
    threads.Entries.push_back({thread, state});
    PinnedThreads::Entry& entry = threads.Entries.back();
    // The i-th processor this process may use; there is none when the
    // caller asks for more threads than the process has processors.
    if (i >= cpus.size()) RaiseOSError(EINVAL, ThreadPinCallName);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpus[i], &one);
    if (const int error = pthread_setaffinity_np(thread, sizeof one, &one))
      RaiseOSError(error, ThreadPinCallName);
    entry.Resumed = true;
    entry.State->Resume.release();
  }

  // One bound for all of them together.
  if (!DeadlineAfter(timeoutMs, threads.Deadline)) RaiseOSError(errno, ThreadWaitCallName);
  threads.HasDeadline = true;
  for (PinnedThreads::Entry& entry : threads.Entries) {
    if (const int error = pthread_timedjoin_np(entry.Thread, nullptr, &threads.Deadline))
      RaiseOSError(error, ThreadWaitCallName);
    entry.Joined = true;
  }
  std::vector<uint32_t> results;
  results.reserve(threads.Entries.size());
  for (const PinnedThreads::Entry& entry : threads.Entries) results.push_back(entry.State->Result.load());
  return results;
}

bool PinCallingThread(int processor) {
  if (processor < 0 || processor >= CPU_SETSIZE) return false;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(processor, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

CallingThreadPin::CallingThreadPin() : CallingThreadPin(std::vector<int>{}) {}

CallingThreadPin::CallingThreadPin(const std::vector<int>& avoid) : previous_(sizeof(cpu_set_t)) {
  cpu_set_t* previous = reinterpret_cast<cpu_set_t*>(previous_.data());
  restore_ = sched_getaffinity(0, previous_.size(), previous) == 0;
  // Without the old mask the pin could not be undone: better not to pin.
  if (!restore_) return;
  const auto avoided = [&](int p) { return std::find(avoid.begin(), avoid.end(), p) != avoid.end(); };
  int processor = sched_getcpu();
  if (processor < 0) return;
  if (avoided(processor)) {
    processor = -1;
    for (int p = 0; p < CPU_SETSIZE && processor < 0; ++p)
      if (CPU_ISSET(p, previous) && !avoided(p)) processor = p;
    if (processor < 0) return;  // nowhere else to go: left as it was
  }
  if (PinCallingThread(processor)) processor_ = processor;
}

CallingThreadPin::~CallingThreadPin() {
  if (processor_ >= 0) sched_setaffinity(0, previous_.size(), reinterpret_cast<const cpu_set_t*>(previous_.data()));
}
