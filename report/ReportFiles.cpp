#include "report/ReportFiles.h"

#include "platform/LocaleFormats.h"
#include "report/PaneText.h"
#include "report/TextFile.h"

// The three names differ in one word: version "1.0" and tag "X" give CharPos_1.0_Validation_X.txt.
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

namespace {

bool EndsWithQuoteAndStop(const std::string& line) {
  return line.size() >= 2 && line.compare(line.size() - 2, 2, "\".") == 0;
}

}  // namespace

std::optional<ReportHeader1> ReadReportHeaderLine1(const std::string& line) {
  static constexpr char Running[] = "] Running \"";
  static constexpr char Settings[] = " with compiler settings: \"";
  static constexpr char Version[] = " version ";
  if (line.empty() || line[0] != '[') return std::nullopt;
  const size_t running = line.find(Running);
  if (running == std::string::npos) return std::nullopt;
  const size_t settings = line.find(Settings, running);
  if (settings == std::string::npos || !EndsWithQuoteAndStop(line)) return std::nullopt;
  const size_t versionWord = line.rfind(Version, settings);
  if (versionWord == std::string::npos || versionWord < running) return std::nullopt;
  // The quote that closes the program's name; at the least the one that
  // opens it.
  const size_t nameStart = running + sizeof Running - 1;
  const size_t quote = line.rfind("\" ", versionWord);
  if (quote == std::string::npos || quote + 1 < nameStart) return std::nullopt;
  ReportHeader1 header;
  header.RunWord = line.substr(quote + 2, versionWord - quote - 2);
  header.VersionText = line.substr(versionWord + sizeof Version - 1, settings - versionWord - (sizeof Version - 1));
  if (header.VersionText.empty() || (header.RunWord != "benchmark" && header.RunWord != "validation"))
    return std::nullopt;
  header.When = line.substr(1, running - 1);
  if (quote > nameStart) header.ProgramFileName = line.substr(nameStart, quote - nameStart);
  const size_t settingsStart = settings + sizeof Settings - 1;
  if (settingsStart <= line.size() - 2) header.CompilerSettings = line.substr(settingsStart, line.size() - 2 - settingsStart);
  return header;
}

std::optional<ReportHeader2> ReadReportHeaderLine2(const std::string& line) {
  static constexpr char Os[] = "OS: \"";
  static constexpr char Cpu[] = "\". CPU :\"";
  if (line.rfind(Os, 0) != 0 || !EndsWithQuoteAndStop(line)) return std::nullopt;
  const size_t cpu = line.find(Cpu);
  if (cpu == std::string::npos) return std::nullopt;
  ReportHeader2 header;
  header.CpuAt = cpu + sizeof Cpu - 1;
  const size_t end = line.size() - 2;
  const size_t slash = line.rfind(" / ");
  const size_t cpuEnd = slash == std::string::npos || slash < header.CpuAt ? end : slash;
  header.Cpu = line.substr(header.CpuAt, cpuEnd - header.CpuAt);
  if (cpuEnd + 3 <= end) header.Features = line.substr(cpuEnd + 3, end - cpuEnd - 3);
  if (cpu >= sizeof Os - 1) header.Os = line.substr(sizeof Os - 1, cpu - (sizeof Os - 1));
  return header;
}

void AppendBlockToReportFile(const std::string& fileName,
                             const std::function<std::vector<std::string>()>& headerLines, const TReportPane& pane,
                             std::vector<std::string>& reportFileLines) {
  AppendTextLines(fileName, reportFileLines, [&](std::vector<std::string>& lines) {
    // The header strings are moved out of the temporary vector, whereas the pane's lines below are
    // copied and the pane stays unchanged.
    for (std::string& line : headerLines()) lines.push_back(std::move(line));
    const std::vector<std::string>& shown = PaneLines(pane);
    lines.insert(lines.end(), shown.begin(), shown.end());
    // The empty line closes the block and separates it from the next one appended.
    lines.emplace_back();
  });
}

void AppendBlockToReportFile(const std::string& fileName, const std::string& header1, const std::string& header2,
                             const TReportPane& pane, std::vector<std::string>& reportFileLines) {
  AppendBlockToReportFile(
      fileName, [&] { return std::vector<std::string>{header1, header2}; }, pane, reportFileLines);
}

void SaveReportLines(const TReportPane& pane, const std::string& fileName) { WriteTextLines(fileName, PaneLines(pane)); }
