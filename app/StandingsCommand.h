#pragma once
// charpos --standings PATH...: the standings of the benchmark report files
// and exports found under the paths (standings/Standings.h), on standard
// output, and with --html, --json or --csv also as files.
#include <cstdio>

#include "platform/LongOptions.h"

// The option use of --standings that the option table does not carry,
// checked with the others (CheckLongOptionUse): beside --standings, --group
// naming a grouping it knows. Raises ELongOptionUsage.
void CheckStandingsOptionUse(const ParsedArguments& arguments);

// Reads every path, names on `err` what it skips, prints the two tables on
// `out` and writes the files asked for. Exit code 0; 1 when anything was
// skipped or a file could not be written; 2 when nothing usable was found.
int RunStandingsCommand(const ParsedArguments& arguments, std::FILE* out, std::FILE* err);
