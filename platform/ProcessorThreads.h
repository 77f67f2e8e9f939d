#pragma once
// Threads pinned to processors, as the other platform creates them suspended,
// sets their affinity masks, resumes them and waits for all of them at once.
#include <cstdint>
#include <vector>

// The processors this process may run on, in ascending order. Raises EOSError
// when the system does not say.
std::vector<int> AllowedProcessors();

// Pins the calling thread to `processor` alone; false when the system refuses.
bool PinCallingThread(int processor);

// Keeps the calling thread on the processor it runs on when the scope starts,
// so that a measurement is not moved between processors (each with load of
// its own) halfway; gives the thread back its previous affinity mask at the
// end. With `avoid`, a thread that runs on one of those processors is kept on
// the first processor it may use that is not among them instead (the
// processors other threads of the same measurement hold).
class CallingThreadPin {
 public:
  CallingThreadPin();
  explicit CallingThreadPin(const std::vector<int>& avoid);
  ~CallingThreadPin();
  CallingThreadPin(const CallingThreadPin&) = delete;
  CallingThreadPin& operator=(const CallingThreadPin&) = delete;

  // The processor the thread is kept on, or -1 when it could not be pinned
  // (then it runs as before).
  int Processor() const { return processor_; }

 private:
  int processor_ = -1;
  bool restore_ = false;
  std::vector<unsigned char> previous_;  // the old mask, as sched_getaffinity gave it
};

// Work run on a pinned thread; its result is handed back to the starter.
using PinnedWork = uint32_t (*)();

// Starts `count` threads, the i-th pinned to the i-th processor this process
// may run on and started only once pinned, each running `work` once; waits
// for all of them together for at most `timeoutMs` and returns their results
// in thread order. Raises EOSError naming ThreadStartCallName or
// ThreadPinCallName (also when `count` exceeds the processors this process
// may use), or ThreadWaitCallName when not all have ended in
// time (code ETIMEDOUT). No thread is left behind on a failure while
// starting: those already running are waited for within the same bound.
std::vector<uint32_t> RunPinnedToEachProcessor(uint32_t count, PinnedWork work, int timeoutMs);
