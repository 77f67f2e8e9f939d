#pragma once
// --counts PATTERN...: the exact counts of every matching row, without
// timing it: a header line, then per row its name, alignment, count_value
// (each string's 'T' plus 'X' count divided by the string's number, summed),
// instr_per_call, branches_per_call and the method; a row that could not be
// counted keeps its name and alignment, the rest empty, and the reason on
// `progress`. Exit code 0 when every row was counted, 1 otherwise (or when an
// export cannot be written).
#include <cstdio>
#include <string>
#include <vector>

#include "app/TimingCommands.h"
#include "report/RowCounts.h"

std::string CountsHeaderLine();
std::string CountsResultLine(const RowCounts& counts);

int RunCountsCommand(const std::vector<int>& rows, const ExportTargets& exports, std::FILE* out, std::FILE* progress);
