// Exact counts in the Windows build: neither way of the Linux build is there
// (the processor's counters through perf_event_open, the emulator qemu-i386
// with the tool's plugin), so every row is left uncounted with that said.
#include "counts/CountMethod.h"

#include "benchmark/BenchmarkStrings.h"
#include "candidates/CandidateRegistry.h"

namespace {
constexpr const char* NoWayText =
    "the Windows build has no way to count instructions (no perf_event counters, no qemu-i386); "
    "count with the Linux build, natively or under WSL2";
}  // namespace

CountOutcome CountRows(const std::vector<int>& rows, std::FILE* progress) {
  CountOutcome outcome;
  if (progress) {
    std::fprintf(progress, "charpos: counting: %s\n", NoWayText);
    std::fflush(progress);
  }
  for (const int index : rows) {
    const CandidateRow& row = CandidateRowAt(index);
    RowCounts counts;
    counts.Name = row.Name;
    counts.AlignmentDigit = std::string(1, AddressText(row.Entry).back());
    counts.Reason = NoWayText;
    outcome.Rows.push_back(counts);
  }
  return outcome;
}
