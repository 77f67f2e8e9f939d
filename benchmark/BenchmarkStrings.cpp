#include "benchmark/BenchmarkStrings.h"

#include <string>

std::vector<CountedString> BenchmarkStrings;

void BuildBenchmarkStrings() {
  std::vector<CountedString> strings;
  strings.reserve(BenchmarkStringCount);
  // The prefix grows by one 'A' in front each step; the suffix of 'X' grows by
  // one and starts over after every 17th string.
  std::string prefix = "T";
  std::string suffix;
  for (int i = 1; i <= BenchmarkStringCount; ++i) {
    strings.emplace_back(prefix + suffix);
    suffix += 'X';
    if (i % 17 == 0) suffix.clear();
    prefix.insert(prefix.begin(), 'A');
  }
  BenchmarkStrings = std::move(strings);
}

void ReleaseBenchmarkStrings() {
  BenchmarkStrings.clear();
  BenchmarkStrings.shrink_to_fit();
}
