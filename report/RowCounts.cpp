/*
 * Reduces a row's per-string counts to single figures; a row without strings gives 0 or no value,
 * never a division by zero.
 */
#include "report/RowCounts.h"

double CountValue(const RowCounts& counts) {
  double total = 0;
  // String i + 1 has weight 1 / (i + 1): counts 10 and 20 on string 2 add 30 / 2 = 15.
  for (size_t i = 0; i < counts.Strings.size(); ++i)
    total += static_cast<double>(counts.Strings[i].T + counts.Strings[i].X) / static_cast<double>(i + 1);
  return total;
}

double InstructionsPerCall(const RowCounts& counts) {
  if (counts.Strings.empty()) return 0;
  uint64_t total = 0;
  for (const StringCounts& s : counts.Strings) total += s.T + s.X;
  return static_cast<double>(total) / static_cast<double>(2 * counts.Strings.size());
}

std::optional<double> BranchesPerCall(const RowCounts& counts) {
  if (counts.Strings.empty()) return std::nullopt;
  uint64_t total = 0;
  for (const StringCounts& s : counts.Strings) {
    // One string lacking either count withdraws the whole mean.
    if (!s.BranchesT || !s.BranchesX) return std::nullopt;
    total += *s.BranchesT + *s.BranchesX;
  }
  return static_cast<double>(total) / static_cast<double>(2 * counts.Strings.size());
}

const RowCounts* CountsNamed(const std::vector<RowCounts>& all, const std::string& name) {
  for (const RowCounts& counts : all)
    if (counts.Name == name) return &counts;
  return nullptr;
}
