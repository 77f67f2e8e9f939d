#pragma once
// The one loop over candidate rows, for Validate All, Benchmark All, Max
// Spread and the commands without a window: each row is made current by its
// index (SelectCandidate), then worked on, and what the work gives -- a
// record, not text -- is handed on. Whatever shows the rows (the window's
// selection list, pane and fields, or the lines of a command) is done by the
// callbacks, never by the loop.
#include <utility>
#include <vector>

#include "candidates/CandidateRegistry.h"

// For every index i of `rows`, in order: row rows[i] made current,
// `starting(i, row)`, `record = work()`, `done(i, row, record)`. A row that
// is current already is left as it is, as the window's list leaves a
// selection that does not change.
template <typename Starting, typename Work, typename Done>
void ForEachRow(const std::vector<int>& rows, Starting&& starting, Work&& work, Done&& done) {
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const int row = rows[i];
    if (row != CurrentCandidateRow()) SelectCandidate(row);
    starting(i, row);
    auto record = work();
    done(i, row, record);
  }
}

template <typename Work, typename Done>
void ForEachRow(const std::vector<int>& rows, Work&& work, Done&& done) {
  ForEachRow(rows, [](int, int) {}, std::forward<Work>(work), std::forward<Done>(done));
}

// The rows 0 .. count - 1, as the window's list holds them.
inline std::vector<int> FirstRows(int count) {
  std::vector<int> rows;
  for (int row = 0; row < count; ++row) rows.push_back(row);
  return rows;
}
