#pragma once
// The report files as this program on this machine writes them: the names
// with this program's version and this processor's target tag, and the
// header lines that describe both.
#include <string>
#include <vector>

#include "controls/FormControls.h"
#include "report/ReportFiles.h"

// ComposeReportFileNames with this program's version text and this
// processor's target tag.
ReportFileNames ComposeReportFileNames();

// The block of one all-candidates run, `runWord` "validation" or
// "benchmark", with the header texts of this machine and program; the date
// and the time are each taken from the clock as they are formatted.
void AppendRunToReportFile(const std::string& fileName, const std::string& runWord, const TReportPane& pane,
                           std::vector<std::string>& reportFileLines);
