/*
 * Composes the report files' names and header texts and puts the pane's lines into files. A block
 * is assembled inside the callback given to AppendTextLines, which works on the file's existing
 * lines, so header texts can be made as late as the append itself. Saving the pane goes straight
 * to WriteTextLines, without headers. Dates and times share one helper that follows the user's
 * LC_TIME rather than the process's locale.
 */
#include "report/ReportFiles.h"

#include <langinfo.h>
#include <locale.h>

#include "report/PaneText.h"
#include "report/TextFile.h"

// The three names differ in one word: version "1.0" and tag "X" give CharPos_1.0_Validation_X.txt.
ReportFileNames ComposeReportFileNames(const std::string& versionText, const std::string& targetTag) {
  const std::string stem = "CharPos_" + versionText + "_";
  return {stem + "Validation_" + targetTag + ".txt", stem + "Benchmark_" + targetTag + ".txt",
          stem + "Results_" + targetTag + ".txt"};
}

namespace {

// Formats `when` as local time with the locale's format `item` (D_FMT, T_FMT).
std::string LocaleTimeText(std::time_t when, nl_item item) {
  locale_t user = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
  // An environment naming an unknown locale makes the first call fail. Should the C locale fail
  // too, the result is an empty text.
  if (user == static_cast<locale_t>(0)) user = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
  std::tm local{};
  localtime_r(&when, &local);
  std::string text;
  if (user != static_cast<locale_t>(0)) {
    // Copied because the string nl_langinfo_l returns belongs to the locale object.
    const std::string format = nl_langinfo_l(item, user);
    char buffer[256];
    // strftime_l returns 0 when the result does not fit the buffer, which leaves the text empty;
    // the buffer's content is then unspecified, so only the count may decide what is taken.
    const size_t n = format.empty() ? 0 : strftime_l(buffer, sizeof buffer, format.c_str(), &local, user);
    text.assign(buffer, n);
    freelocale(user);
  }
  return text;
}

}  // namespace

std::string ShortDateText(std::time_t when) { return LocaleTimeText(when, D_FMT); }
std::string LongTimeText(std::time_t when) { return LocaleTimeText(when, T_FMT); }
// This and the next function each read the clock; for a date and time of one instant, pass the
// same `when` to the overloads above.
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
