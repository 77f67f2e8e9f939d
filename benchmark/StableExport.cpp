/*
 * Turns the stable figures of one candidate into export runs. One figure method is settled for all
 * runs first, since the scatter between runs is computed from the totals taken that way. Each run
 * then gets its error, the name of its method and the totals the other methods give.
 */
#include "benchmark/StableExport.h"

#include <algorithm>
#include <string>
#include <utility>

#include "benchmark/Statistics.h"

namespace {

ExportRun StableExportRun(const StableFigure& f) {
  ExportRun run;
  run.Stable = f.Total;
  run.StablePoints = f.Points;
  run.StableErrorPercent = f.ErrorPercent;
  run.Settled = f.Settled;
  run.NsPerCall = NanosecondsPerCall(f);
  return run;
}

}  // namespace

std::vector<ExportRun> StableExportRuns(const std::vector<StableFigure>& figures, std::optional<FigureMethod> method) {
  const FigureMethod use = method ? *method : SteadiestFigureMethod(figures);
  std::vector<StableFigure> taken;
  // A figure that lacks the data for this method stays as it was measured, which is the scaled-all
  // one.
  for (const StableFigure& f : figures) taken.push_back(StableFigureBy(f, use).value_or(f));
  std::vector<double> totals;
  for (const StableFigure& f : taken) totals.push_back(f.Total);
  const std::optional<double> between = FigureHalfWidthPercent(totals);
  std::vector<ExportRun> runs;
  for (size_t i = 0; i < taken.size(); ++i) {
    ExportRun run = StableExportRun(taken[i]);
    // The figure as measured, not the converted one: ScaledAll hands back whatever it is given, so
    // a converted figure would be listed under the wrong name.
    const StableFigure& f = figures[i];
    // With 1.2 % between runs and 0.4 % within this one, 1.2 is kept; without a scatter between
    // runs the run's own error stands, set or not.
    if (between) run.StableErrorPercent = std::max(*between, run.StableErrorPercent.value_or(0));
    // 0 when not known (a row measured in its runner process): "scaled-all".
    const int processors = static_cast<int>(f.ProcessorRawTotals.size());
    run.FigureMethod = FigureMethodName(StableFigureBy(f, use) ? use : FigureMethod::ScaledAll, processors);
    for (const FigureMethod m : FigureMethods)
      if (const std::optional<StableFigure> by = StableFigureBy(f, m)) run.StableMethods.emplace_back(FigureMethodName(m, processors), by->Total);
    for (size_t p = 0; p < f.ProcessorRawTotals.size(); ++p) {
      const int cpu = f.ProcessorNumbers.size() > p ? f.ProcessorNumbers[p] : -1;
      // The calling processor's first, named "calling" when not known.
      run.StableMethods.emplace_back(cpu < 0 ? std::string("unscaled-calling") : "unscaled-cpu" + std::to_string(cpu),
                                     f.ProcessorRawTotals[p]);
    }
    runs.push_back(std::move(run));
  }
  return runs;
}
