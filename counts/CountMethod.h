#pragma once
// Which way the rows are counted, chosen by what the machine has: the
// processor's own counters where perf_event_open opens them, else the
// emulator with the tool's plugin. CHARPOS_COUNT_METHOD=qemu-user takes the
// emulator even where counters exist (for comparing the two).
#include <cstdio>
#include <string>
#include <vector>

#include "report/RowCounts.h"

struct CountOutcome {
  std::vector<RowCounts> Rows;  // in the order asked for
  std::string Method;           // how, in words, for the export; empty: no way
};

// Counts the candidate rows `rows` (indices of the candidate table, loaded
// rows included), saying the method and every row on `progress`. A row that
// cannot be counted has no counts and the reason.
CountOutcome CountRows(const std::vector<int>& rows, std::FILE* progress);
