// The parts of the report files that describe this machine and this program.
#include "report/ReportRun.h"

#include "platform/ProgramPath.h"
#include "sysinfo/SystemDescription.h"

ReportFileNames ComposeReportFileNames() { return ComposeReportFileNames(ToolVersionText(), TargetFileTag()); }

void AppendRunToReportFile(const std::string& fileName, const std::string& runWord, const TReportPane& pane,
                           std::vector<std::string>& reportFileLines) {
  AppendBlockToReportFile(
      fileName,
      [&] {
        // Date first, then time, each read from the clock as it is formatted.
        const std::string date = ShortDateText();
        const std::string time = LongTimeText();
        std::vector<std::string> lines;
        lines.push_back(ReportHeaderLine1(runWord, date, time, ProgramFileName(), ToolVersionText(),
                                          CompilerSettingsText()));
        lines.push_back(ReportHeaderLine2(OsDescriptionText(), CpuDescriptionText(), FeatureText()));
        return lines;
      },
      pane, reportFileLines);
}
