#pragma once
// The fixed set of 255 strings every candidate is timed on.
//
// String i (1-based) is (i - 1) x 'A', one 'T', then ((i - 1) mod 17) x 'X':
// 'T' stands at position i, the first 'X' (where there is one) at i + 1. The
// set exists before the first candidate is selected and lives until program
// end, so nothing is allocated while a candidate is timed. The strings lie in
// pages of their own that are read-only once built: a candidate that writes
// into one faults, and no row is timed on strings another row changed.
#include <vector>

#include "candidates/CountedString.h"

constexpr int BenchmarkStringCount = 255;

// BenchmarkStrings[i - 1] is string i. Empty until BuildBenchmarkStrings runs
// and again after ReleaseBenchmarkStrings.
extern std::vector<CountedString> BenchmarkStrings;

// Builds the 255 strings (replacing any set built before).
void BuildBenchmarkStrings();
// Frees them; safe to call when nothing was built.
void ReleaseBenchmarkStrings();
