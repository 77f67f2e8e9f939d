#pragma once
// What the run-spread tools (stable-bench, tools/experiments/tried-figures)
// share: pinning, the processor's steal time, the wall clock, and the table
// of medians and run spreads they print at the end.
#include <map>
#include <string>
#include <vector>

// Pins the calling thread to `cpu` (the processor it runs on when negative);
// the processor pinned to, or -1 when pinning failed.
int PinToProcessor(int cpu);

// Steal ticks of processor `cpu` so far (field 8 of its /proc/stat line), -1
// when it has no line there.
long long StealTicks(int cpu);

double WallSeconds();

// Per row its name, then per figure the median and the run spread over the
// runs; the rank correlation of each figure's medians with the first
// figure's (two rows or more), and each figure's worst spread over the first
// figure's. figures: row -> run -> one value per name in figureNames, the
// first of them the benchmark value.
void PrintRunSpreadTable(const std::vector<int>& rows, const std::vector<std::string>& figureNames,
                         const std::map<int, std::vector<std::vector<double>>>& figures);
