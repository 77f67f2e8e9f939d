/*
 * Supplies the measuring helpers and the closing table of the run-spread tools. The table takes
 * its rows in the caller's order and reduces each figure's runs to a median and a spread; the
 * medians are kept per figure for the rank correlation, and the first figure serves as the
 * yardstick for the others.
 */
#include "tools/common/RunSpreads.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "benchmark/Statistics.h"
#include "candidates/CandidateRegistry.h"
#include "platform/ProcessorThreads.h"

int PinToProcessor(int cpu) {
  if (cpu < 0) cpu = sched_getcpu();
  return PinCallingThread(cpu) ? cpu : -1;
}

long long StealTicks(int cpu) {
  std::ifstream in("/proc/stat");
  // The blank at the end keeps "cpu1" from matching the line of "cpu10".
  std::string line, want = "cpu" + std::to_string(cpu) + " ";
  while (std::getline(in, line)) {
    if (line.compare(0, want.size(), want) != 0) continue;
    std::istringstream fields(line.substr(want.size()));
    // Starts at zero, so a line with fewer than eight fields gives 0 steal ticks.
    long long v[8] = {};
    for (auto& x : v) fields >> x;
    return v[7];
  }
  return -1;
}

double WallSeconds() {
  // The steady clock has no meaningful zero, so only differences between two calls are of use.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void PrintRunSpreadTable(const std::vector<int>& rows, const std::vector<std::string>& figureNames,
                         const std::map<int, std::vector<std::vector<double>>>& figures) {
  std::printf("%-24s", "candidate");
  for (const auto& name : figureNames) std::printf(" %9s %6s", (name + ".med").c_str(), "sprd%");
  std::printf("\n");
  std::vector<std::vector<double>> medians(figureNames.size());
  std::vector<double> worstRatio(figureNames.size(), 0);
  for (int row : rows) {
    std::printf("%-24s", CandidateTable[row].Name);
    // A row whose every run failed has no runs: its figures print as before
    // over an empty sample.
    const auto found = figures.find(row);
    const std::vector<std::vector<double>> none;
    const auto& runs = found == figures.end() ? none : found->second;
    double valueSpread = 0;
    for (size_t k = 0; k < figureNames.size(); ++k) {
      std::vector<double> sample;
      // Each run must hold a value for every figure name.
      for (const auto& run : runs) sample.push_back(run[k]);
      const double spread = RunSpreadPercent(sample);
      // Figure 0 must come first, as the ratios of its row divide by this spread: 3 % against 2 %
      // gives 1.5. A spread of 0 counts as ratio 0 instead of dividing.
      if (k == 0) valueSpread = spread;
      worstRatio[k] = std::max(worstRatio[k], valueSpread > 0 ? spread / valueSpread : 0);
      medians[k].push_back(Median(sample));
      std::printf(" %9.1f %6.1f", medians[k].back(), spread);
    }
    std::printf("\n");
  }
  if (rows.size() >= 2) {
    std::printf("%-24s", "spearman vs value");
    for (size_t k = 0; k < figureNames.size(); ++k)
      std::printf(" %16.3f", SpearmanCorrelation(medians[k], medians[0]));
    std::printf("\n");
  }
  std::printf("%-24s", "worst spread / value's");
  for (size_t k = 0; k < figureNames.size(); ++k) std::printf(" %16.2f", worstRatio[k]);
  std::printf("\n");
}
