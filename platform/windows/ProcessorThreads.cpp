// Pinned threads on Windows: created suspended, given their affinity mask,
// resumed, and waited for all at once.
#include "platform/ProcessorThreads.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/Failure.h"
#include "platform/FixedTexts.h"

namespace {

// Processor numbers run from 0 to 31, one for each bit of a 32-bit affinity mask; a wider shift
// would be undefined there.
constexpr int MaskBits = 32;

// Held by unique_ptr so that its address, handed to the thread, stays the same while the vector of
// workers grows. The thread writes Result, which is read only after the wait has succeeded.
struct Worker {
  explicit Worker(PinnedWork work) : Work(work) {}
  PinnedWork Work;
  uint32_t Result = 0;
};

DWORD WINAPI ThreadProc(void* arg) {
  auto* worker = static_cast<Worker*>(arg);
  worker->Result = worker->Work();
  return 0;
}

// The threads started so far: a suspended one is ended, the others are
// waited for within the bound, so that none outlives its worker's state.
struct PinnedThreads {
  // The three vectors run in parallel: index i is the same thread in each.
  std::vector<HANDLE> Handles;
  std::vector<std::unique_ptr<Worker>> Workers;
  std::vector<bool> Resumed;
  int TimeoutMs;
  bool Waited = false;
  // Runs on every way out of RunPinnedToEachProcessor, exceptions included.
  ~PinnedThreads() {
    for (size_t i = 0; i < Handles.size(); ++i)
      if (!Resumed[i]) TerminateThread(Handles[i], 0);
    // Skipped once the caller has waited, so a timeout is not sat through twice.
    if (!Waited && !Handles.empty())
      WaitForMultipleObjects(static_cast<DWORD>(Handles.size()), Handles.data(), TRUE, static_cast<DWORD>(TimeoutMs));
    // A thread that did not end in time keeps running into its worker: let
    // the workers go with it rather than free them under it.
    if (WaitForMultipleObjects(static_cast<DWORD>(Handles.size()), Handles.data(), TRUE, 0) != WAIT_OBJECT_0)
      for (auto& worker : Workers) worker.release();
    for (HANDLE handle : Handles) CloseHandle(handle);
  }
};

}  // namespace

std::vector<int> AllowedProcessors() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
    RaiseOSError(static_cast<int>(GetLastError()), "GetProcessAffinityMask");
  std::vector<int> cpus;
  // A process mask of binary 1011 gives processors 0, 1 and 3.
  for (int cpu = 0; cpu < MaskBits; ++cpu)
    if (process & (DWORD_PTR{1} << cpu)) cpus.push_back(cpu);
  return cpus;
}

// Thread i runs on the i-th allowed processor, and the results come back in that order. Any
// failure throws, and results of threads that did finish are dropped.
std::vector<uint32_t> RunPinnedToEachProcessor(uint32_t count, PinnedWork work, int timeoutMs) {
  const std::vector<int> cpus = AllowedProcessors();
  PinnedThreads threads;
  threads.TimeoutMs = timeoutMs;
  if (count > MAXIMUM_WAIT_OBJECTS) RaiseOSError(EINVAL, ThreadWaitCallName);
  for (uint32_t i = 0; i < count; ++i) {
    auto worker = std::make_unique<Worker>(work);
    HANDLE thread = CreateThread(nullptr, 0, ThreadProc, worker.get(), CREATE_SUSPENDED, nullptr);
    if (!thread) RaiseOSError(static_cast<int>(GetLastError()), ThreadStartCallName);
    // Recorded before the pinning steps, which can throw, so that the destructor finds the
    // suspended thread and ends it.
    threads.Handles.push_back(thread);
    threads.Workers.push_back(std::move(worker));
    threads.Resumed.push_back(false);
    // With 4 allowed processors and a count of 5, the fifth thread is created and then ended while
    // still suspended; the first four are already running and are waited for.
    if (i >= cpus.size()) RaiseOSError(EINVAL, ThreadPinCallName);
    if (!SetThreadAffinityMask(thread, DWORD_PTR{1} << cpus[i]))
      RaiseOSError(static_cast<int>(GetLastError()), ThreadPinCallName);
    // Resumed only after the mask is set, so no part of the work runs on another processor.
    ResumeThread(thread);
    threads.Resumed.back() = true;
  }
  if (count == 0) return {};
  const DWORD waited = WaitForMultipleObjects(count, threads.Handles.data(), TRUE, static_cast<DWORD>(timeoutMs));
  // Must come before the checks below, since their exceptions run the destructor that reads it.
  threads.Waited = true;
  if (waited == WAIT_TIMEOUT) RaiseOSError(ETIMEDOUT, ThreadWaitCallName);
  if (waited == WAIT_FAILED) RaiseOSError(static_cast<int>(GetLastError()), ThreadWaitCallName);
  std::vector<uint32_t> results;
  for (const auto& worker : threads.Workers) results.push_back(worker->Result);
  return results;
}

// Also false when the processor lies outside the process's mask, as the system then refuses the
// call. The pin stays in force; nothing here restores the earlier mask.
bool PinCallingThread(int processor) {
  if (processor < 0 || processor >= MaskBits) return false;
  return SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR{1} << processor) != 0;
}

CallingThreadPin::CallingThreadPin() : CallingThreadPin(std::vector<int>{}) {}

// Prefers the processor the thread is on, else takes the lowest one allowed and not avoided: on
// processor 1 with mask binary 1110 and avoiding 1 and 2, it picks 3. If none is left or a call
// fails, the thread stays unpinned and restore_ is not set.
CallingThreadPin::CallingThreadPin(const std::vector<int>& avoid) : previous_(sizeof(DWORD_PTR)) {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return;
  const auto avoided = [&](int p) { return std::find(avoid.begin(), avoid.end(), p) != avoid.end(); };
  int processor = static_cast<int>(GetCurrentProcessorNumber());
  if (avoided(processor) || !(process & (DWORD_PTR{1} << processor))) {
    processor = -1;
    for (int p = 0; p < MaskBits && processor < 0; ++p)
      if ((process & (DWORD_PTR{1} << p)) && !avoided(p)) processor = p;
    if (processor < 0) return;
  }
  // SetThreadAffinityMask gives back the mask it replaced: the one to restore.
  const DWORD_PTR old = SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR{1} << processor);
  if (!old) return;
  *reinterpret_cast<DWORD_PTR*>(previous_.data()) = old;
  restore_ = true;
  processor_ = processor;
}

// Acts on the calling thread, so the object must be destroyed on the thread that made it.
CallingThreadPin::~CallingThreadPin() {
  if (restore_) SetThreadAffinityMask(GetCurrentThread(), *reinterpret_cast<const DWORD_PTR*>(previous_.data()));
}
