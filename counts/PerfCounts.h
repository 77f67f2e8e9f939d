#pragma once
// Counts from the processor's own counters, where the machine has them
// (perf_event_open of retired instructions and branch instructions, user
// mode only): read around each string's calls, with the tool's own
// instructions between the two reads measured on a routine that only
// returns and taken off.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "candidates/CharPosFunction.h"
#include "candidates/CountedString.h"
#include "report/RowCounts.h"

// Where counts come from: what the counters read so far (instructions and
// branch instructions of this thread). A fake one in the tests.
class CounterSource {
 public:
  virtual ~CounterSource() = default;
  // False when the counters cannot be read.
  virtual bool Read(uint64_t& instructions, uint64_t& branches) = 0;
};

// The counters of this thread through perf_event_open; null when they cannot
// be opened, and `reason` says why (PerfUnavailableText).
std::unique_ptr<CounterSource> OpenPerfCounters(std::string& reason);

// Why the counters could not be opened, from perf_event_open's errno:
// "perf_event_open of the instructions counter failed: REASON", and what it
// means on such a machine.
std::string PerfUnavailableText(int error);

// Calls per read: enough that the two reads' own cost is a small part.
constexpr int PerfCallsPerRead = 64;

// Counts `entry` on every string with 'T' and 'X' from `source`: per string
// and character the least of three readings of PerfCallsPerRead calls,
// less the same reading of `empty` (whose own instructions per call are
// `emptyInstructions`, `emptyBranches`), divided by the calls. Raises
// EFailure when a read fails.
RowCounts CountWithCounters(CounterSource& source, CharPosFunction entry, const std::vector<CountedString>& strings,
                            CharPosFunction empty, uint64_t emptyInstructions, uint64_t emptyBranches);

// A routine that only returns (one instruction, a branch): what the
// readings of a real routine are measured against.
extern "C" CHARPOS_CC int32_t CountEmptyRoutine(uint32_t chr, const char* str);
