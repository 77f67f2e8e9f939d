#pragma once
// Exact counts of what a row's routine executes per call on each benchmark
// string, for 'T' and for 'X': instructions, and branch instructions where
// the counting method tells them apart. The record every format carries
// (the --counts and --bench lines, the JSON and CSV exports, the standings):
// a count depends on the routine and on how the processor decodes it, never
// on the machine's speed, so the same row gives the same counts everywhere.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct StringCounts {
  uint64_t T = 0, X = 0;                        // instructions of one call
  std::optional<uint64_t> BranchesT, BranchesX;  // branch instructions among them
};

struct RowCounts {
  std::string Name, AlignmentDigit;
  // How the counts were made: "qemu-user" (the emulator with the tool's
  // plugin) or "perf_event" (the processor's own counters).
  std::string Method;
  // Per string 1..255 when counted; empty when not, and Reason says why.
  std::vector<StringCounts> Strings;
  std::string Reason;
  // Set when the row's timed figure is below what its instructions allow:
  // the flag's words and the figures behind them.
  std::string Flag;

  bool Counted() const { return !Strings.empty(); }
};

// Summed as the benchmark value sums times: each string's count ('T' plus
// 'X') divided by the string's number, over the strings.
double CountValue(const RowCounts& counts);
// The mean count of one call over the strings and both characters.
double InstructionsPerCall(const RowCounts& counts);
// The same for the branch instructions, when every string has them.
std::optional<double> BranchesPerCall(const RowCounts& counts);

// The counts of the row named `name` in `all`, or null.
const RowCounts* CountsNamed(const std::vector<RowCounts>& all, const std::string& name);
