#pragma once
// The steadier figures of one candidate's runs as the export keeps them
// (report/Export.h): the figure, its points, its uncertainty, whether it
// settled, its time per call, the way it was taken and what every other way
// gave in the same run.
#include <optional>
#include <vector>

#include "benchmark/StableFigure.h"
#include "report/Export.h"

// Each figure taken by `method`, or, when none is given, by the one whose
// figures scatter least over these runs (SteadiestFigureMethod), its name in
// FigureMethod. Each run's StableErrorPercent is a 95 % half-width that holds
// across runs, not only within one: the larger of the figure's own (how far
// it rises without its best stretch of time) and of how far one more figure
// would lie from these by their scatter (FigureHalfWidthPercent), since a
// figure's stretches share the machine's state of those seconds and cannot
// show how it moves between figures. The benchmark value is left unset.
std::vector<ExportRun> StableExportRuns(const std::vector<StableFigure>& figures,
                                        std::optional<FigureMethod> method = std::nullopt);
