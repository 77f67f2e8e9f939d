#pragma once
// The one loop over candidate rows, for Validate All, Benchmark All, Max
// Spread and the commands without a window: each row is handed to the work
// step by its index, and what the work gives -- a record, not text -- is
// handed on. The loop selects nothing: the window's commands move the
// selection list in their starting step (which installs the row through the
// list's click handler) and work on the selected row; the commands without a
// window work on the row they are handed. Whatever shows the rows (the
// window's selection list, pane and fields, or the lines of a command) is
// done by the callbacks, never by the loop.
#include <utility>
#include <vector>

#include "candidates/CandidateRegistry.h"

// For every index i of `rows`, in order: `starting(i, row)`,
// `record = work(row)`, `done(i, row, record)`, row being rows[i]. A row
// outside the table raises "Invalid function" before any step of it runs,
// as the window's list refuses it.
template <typename Starting, typename Work, typename Done>
void ForEachRow(const std::vector<int>& rows, Starting&& starting, Work&& work, Done&& done) {
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const int row = rows[i];
    CandidateRowAt(row);
    starting(i, row);
    auto record = work(row);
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
