#pragma once
// Small candidates and counters that make the timing run show one behaviour
// each, and a form set up the way the window's creation leaves it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "benchmark/BenchmarkCounter.h"
#include "candidates/CharPosFunction.h"

// Returns 0 at once: what is left is the cost of the harness itself.
CHARPOS_CC int32_t EmptyCandidate(uint32_t chr, const char* str);
// Correct and quick (the C library's search), so runs stay short.
CHARPOS_CC int32_t QuickCandidate(uint32_t chr, const char* str);
// Reads address 0 on its first call.
CHARPOS_CC int32_t FaultingCandidate(uint32_t chr, const char* str);
// Correct on strings shorter than FaultLength, reads address 0 on the others.
constexpr int32_t FaultLength = 50;
CHARPOS_CC int32_t FaultOnLongCandidate(uint32_t chr, const char* str);

// Counter whose every measurement takes Base x i + Extra[m] ticks for string
// i and measurement m (0..2) at the given frequency, so the least is Base x i.
struct KnownTicks {
  int64_t Frequency;
  int64_t Base;
};
BenchmarkCounterSource KnownTicksCounter(KnownTicks ticks);
// Every counter read fails / the frequency read fails / the frequency is 0.
BenchmarkCounterSource FailingCounter();
BenchmarkCounterSource FailingFrequencyCounter();
BenchmarkCounterSource ZeroFrequencyCounter();
// Like KnownTicks, but the least of run r (counted from the counter's
// creation) is Base x i x Factors[r % Factors.size()] / 1000, so repeated runs
// of one candidate have a spread known in advance.
BenchmarkCounterSource VaryingRunsCounter(int64_t frequency, int64_t base, std::vector<int64_t> factorsPerMille);

// A form whose candidate list holds the given names; selecting item k
// installs entries[k] (the real list installs the registry's rows).
struct FixtureForm {
  explicit FixtureForm(std::vector<std::pair<std::string, CharPosFunction>> rows);
  TMainForm Form;
  std::vector<std::pair<std::string, CharPosFunction>> Rows;
};

// The spread figures only: a pane holding `lines`.
void FillPane(TMainForm& form, const std::vector<std::string>& lines);
