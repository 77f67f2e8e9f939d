#include "report/ReportFiles.h"

#include "platform/LocaleFormats.h"
#include "report/PaneText.h"
#include "report/TextFile.h"

ReportFileNames ComposeReportFileNames(const std::string& versionText, const std::string& targetTag) {
  const std::string stem = "CharPos_" + versionText + "_";
  return {stem + "Validation_" + targetTag + ".txt", stem + "Benchmark_" + targetTag + ".txt",
          stem + "Results_" + targetTag + ".txt"};
}

std::string ShortDateText(std::time_t when) { return LocaleShortDateText(when); }
std::string LongTimeText(std::time_t when) { return LocaleLongTimeText(when); }
std::string ShortDateText() { return ShortDateText(std::time(nullptr)); }
std::string LongTimeText() { return LongTimeText(std::time(nullptr)); }

std::string ReportHeaderLine1(const std::string& runWord, const std::string& date, const std::string& time,
                              const std::string& programFileName, const std::string& versionText,
                              const std::string& compilerSettings) {
  return "[" + date + " " + time + "] Running \"" + programFileName + "\" " + runWord + " version " + versionText +
         " with compiler settings: \"" + compilerSettings + "\".";
}

std::string ReportHeaderLine2(const std::string& os, const std::string& cpu, const std::string& features) {
  return "OS: \"" + os + "\". CPU :\"" + cpu + " / " + features + "\".";
}

void AppendBlockToReportFile(const std::string& fileName,
                             const std::function<std::vector<std::string>()>& headerLines, const TReportPane& pane,
                             std::vector<std::string>& reportFileLines) {
  AppendTextLines(fileName, reportFileLines, [&](std::vector<std::string>& lines) {
    for (std::string& line : headerLines()) lines.push_back(std::move(line));
    const std::vector<std::string>& shown = PaneLines(pane);
    lines.insert(lines.end(), shown.begin(), shown.end());
    lines.emplace_back();
  });
}

void AppendBlockToReportFile(const std::string& fileName, const std::string& header1, const std::string& header2,
                             const TReportPane& pane, std::vector<std::string>& reportFileLines) {
  AppendBlockToReportFile(
      fileName, [&] { return std::vector<std::string>{header1, header2}; }, pane, reportFileLines);
}

void SaveReportLines(const TReportPane& pane, const std::string& fileName) { WriteTextLines(fileName, PaneLines(pane)); }
