#pragma once
// The benchmark commands of the main window: the timing run of the selected
// candidate and the three drivers around it (Benchmark, Benchmark All, Repeat
// Bench). Each reads and writes the form's controls.
#include <string>

#include "candidates/CharPosFunction.h"

class TMainForm;

constexpr int RepeatBenchCount = 20;


// Times CurrentCandidate: AddressEdit gets its address, Series1 the 255 blue
// points, CharPosEdit the last result, the pane one line "name TAB digit TAB
// value". Lets no error escape: any failure (counter, processor fault,
// floating point) ends the run with "name TAB Exception TAB 9999", leaving
// the points drawn so far, CharPosEdit and AddressEdit as they are.
void RunBenchmark(TMainForm& form);

// Benchmark: the timing run, both spreads, the ordering.
void BenchmarkSelectedCandidate(TMainForm& form);

// Benchmark All: highest priority (raises "SetThreadPriority to
// THREAD_PRIORITY_HIGHEST failed" before touching anything), every candidate
// in list order with spreads and ordering after each, then one block in the
// benchmark report file.
void BenchmarkAllCandidates(TMainForm& form);

// Repeat Bench: 20 times Benchmark, each followed by both spreads again.
void RepeatBenchmark(TMainForm& form);
