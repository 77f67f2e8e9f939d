#pragma once
// The files a run will write, looked at before it starts, so that an hour of
// timing is not thrown away at its end for a file that could never have been
// written: the report file of an unattended -B or -V, and every export file.
#include <string>
#include <vector>

#include "app/TimingCommands.h"
#include "report/ReportFiles.h"

// Every file the exports will write: the JSON file, the three CSV files (and
// NAME-counts.csv with --counts).
std::vector<std::string> ExportPaths(const ExportTargets& exports);

// Raises ELongOptionUsage when an export would replace one of the report
// files (a report file keeps the history of every run; an export replaces
// its file whole) or when two exports name the same file.
void CheckExportsSpareReportFiles(const ExportTargets& exports, const ReportFileNames& reportFiles);

// Why each of the files cannot be written, one message per file
// ("cannot write /full/path: reason"); none when all can. `reportFile` is
// the report file the run appends to (empty: none), `deletedFirst` whether
// the run deletes it first (-C).
std::vector<std::string> OutputFileRefusals(const ExportTargets& exports, const std::string& reportFile,
                                            bool deletedFirst);
