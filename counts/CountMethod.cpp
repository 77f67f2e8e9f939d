/*
 * Counts the requested rows in up to two passes and keeps the results in request order. Rows the
 * processor's counters can see are measured one by one in this process; the others are gathered as
 * requests and handed to the emulator in a single call at the end. The passes share outcome.Rows:
 * the first loop fills in names and digits, later steps add counts or a reason, and an empty
 * Method marks a row still open for an emulator result.
 */
#include "counts/CountMethod.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <exception>

#include "benchmark/BenchmarkStrings.h"
#include "candidates/CandidateRegistry.h"
#include "counts/EmulatorCounts.h"
#include "counts/PerfCounts.h"

namespace {

void Say(std::FILE* progress, const std::string& line) {
  if (!progress) return;
  std::fprintf(progress, "charpos: %s\n", line.c_str());
  std::fflush(progress);
}

std::string DigitOf(const CandidateRow& row) { return std::string(1, AddressText(row.Entry).back()); }

}  // namespace

CountOutcome CountRows(const std::vector<int>& rows, std::FILE* progress) {
  CountOutcome outcome;
  if (static_cast<int>(BenchmarkStrings.size()) != BenchmarkStringCount) BuildBenchmarkStrings();
  const char* asked = std::getenv("CHARPOS_COUNT_METHOD");
  const bool emulatorAsked = asked && std::string(asked) == "qemu-user";
  // Stands as the reason when the emulator is asked for, since the counters are then not opened at
  // all.
  std::string perfReason = "CHARPOS_COUNT_METHOD asks for the emulator";
  std::unique_ptr<CounterSource> counters = emulatorAsked ? nullptr : OpenPerfCounters(perfReason);
  std::string emulatorReason;
  const std::optional<EmulatorSetup> emulator = FindEmulator(emulatorReason);

  // Rows for the emulator: every row without counters, and a user's rows
  // even with them (their routines run in runner processes, which the
  // counters of this one do not see).
  std::vector<CountRequest> emulated;
  std::vector<std::string> files;
  outcome.Rows.resize(rows.size());
  for (size_t k = 0; k < rows.size(); ++k) {
    const CandidateRow& row = CandidateRowAt(rows[k]);
    RowCounts& counts = outcome.Rows[k];
    counts.Name = row.Name;
    counts.AlignmentDigit = DigitOf(row);
    if (counters && !row.InRunner) continue;
    // Several rows can share one Source, so a file is listed once, at its first appearance.
    if (row.InRunner && std::find(files.begin(), files.end(), row.Source) == files.end()) files.push_back(row.Source);
    emulated.push_back({row.Name, counts.AlignmentDigit});
  }

  if (counters) {
    outcome.Method = "perf_event (the processor's counters of retired instructions and branch instructions, user mode)";
    Say(progress, "counting with the processor's performance counters");
    for (size_t k = 0; k < rows.size(); ++k) {
      const CandidateRow& row = CandidateRowAt(rows[k]);
      if (row.InRunner) continue;
      RowCounts& counts = outcome.Rows[k];
      // A throw ends only this row's count; the loop goes on with the next.
      try {
        RowCounts measured = CountWithCounters(*counters, row.Entry, BenchmarkStrings, CountEmptyRoutine, 1, 1);
        // Only these two fields are taken over, so Name and AlignmentDigit from the first loop
        // stay.
        counts.Method = measured.Method;
        counts.Strings = std::move(measured.Strings);
      } catch (const std::exception& e) {
        // Set on failure too: with Method empty, the merge at the end could take this row for an
        // emulator row.
        counts.Method = "perf_event";
        counts.Reason = e.what();
      }
      Say(progress, "counted " + row.Name);
    }
  } else {
    Say(progress, "counting: " + perfReason + "; " +
                      (emulator ? std::string("counting under qemu-i386 with the tool's plugin")
                                : "and no emulator either: " + emulatorReason));
  }
  if (emulated.empty()) return outcome;
  if (!emulator) {
    // A row whose measurement threw keeps its own reason.
    for (size_t k = 0; k < rows.size(); ++k)
      if (!outcome.Rows[k].Counted() && outcome.Rows[k].Reason.empty())
        outcome.Rows[k].Reason = counters ? "a loaded row runs in its runner process, which the counters do not see, "
                                            "and " + emulatorReason
                                          : perfReason + "; and " + emulatorReason;
    return outcome;
  }
  if (!counters) outcome.Method = "qemu-user (" + emulator->Qemu + " -cpu max, the tool's counting plugin)";
  const std::vector<RowCounts> counted = CountUnderEmulator(*emulator, emulated, files, progress);
  // The cursor moves only on a match, so results must come in the order of the requests. With
  // counters and rows A, B, C, D, where B and D are InRunner, A and C are passed over, B takes
  // counted[0] and D takes counted[1].
  size_t next = 0;
  for (RowCounts& counts : outcome.Rows)
    if (next < counted.size() && counts.Name == counted[next].Name && !counts.Counted() && counts.Method.empty())
      counts = counted[next++];
  return outcome;
}
