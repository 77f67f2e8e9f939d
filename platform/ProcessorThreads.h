#pragma once
// Threads pinned to processors, as the other platform creates them suspended,
// sets their affinity masks, resumes them and waits for all of them at once.
#include <cstdint>
#include <vector>

// The processors this process may run on, in ascending order. Raises EOSError
// when the system does not say.
std::vector<int> AllowedProcessors();

// Work run on a pinned thread; its result is handed back to the starter.
using PinnedWork = uint32_t (*)();

// Starts `count` threads, the i-th pinned to the i-th processor this process
// may run on and started only once pinned, each running `work` once; waits
// for all of them together for at most `timeoutMs` and returns their results
// in thread order. Raises EOSError naming "CreateThread" or
// "SetThreadAffinityMask" (also when `count` exceeds the processors this
// process may use), or "WaitForMultipleObjects" when not all have ended in
// time (code ETIMEDOUT). No thread is left behind on a failure while
// starting: those already running are waited for within the same bound.
std::vector<uint32_t> RunPinnedToEachProcessor(uint32_t count, PinnedWork work, int timeoutMs);
