#pragma once
// The report files: their names, fixed when the window is created, and the
// headed block that Validate All and Benchmark All append to them; plus the
// content side of saving the pane. What this machine and this program put
// into the names and the headers is in ReportRun.h.
//
// A report file is 8-bit text with CR LF after every line, a sequence of
// blocks, oldest first. A block is two header lines (when, which program,
// version and build; operating system, processor and features), the pane's
// lines in pane order and one empty line.
#include <cstddef>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "controls/FormControls.h"

struct ReportFileNames {
  std::string Validation, Benchmark, Results;
};

// "CharPos_<version>_Validation_<tag>.txt" and its Benchmark and Results
// siblings.
ReportFileNames ComposeReportFileNames(const std::string& versionText, const std::string& targetTag);

// `when` in the short date or the long time format of the user's locale
// (LC_TIME from the environment; the C locale when that names none).
std::string ShortDateText(std::time_t when);
std::string LongTimeText(std::time_t when);
// Both read the clock themselves.
std::string ShortDateText();
std::string LongTimeText();

// [date time] Running "program" <runWord> version <v> with compiler settings: "<s>".
std::string ReportHeaderLine1(const std::string& runWord, const std::string& date, const std::string& time,
                              const std::string& programFileName, const std::string& versionText,
                              const std::string& compilerSettings);
// OS: "<os>". CPU :"<cpu> / <features>".
std::string ReportHeaderLine2(const std::string& os, const std::string& cpu, const std::string& features);

// The header lines read back, for the readers of collected report files.
// Whatever a line holds, what is read is bounded by the line itself.
struct ReportHeader1 {
  std::string When;  // "date time" as it stands between the brackets
  std::string ProgramFileName, RunWord, VersionText, CompilerSettings;
};
// Header line 1 with the run word "benchmark" or "validation" and a version
// that is not empty; nullopt for any other line. The program's name is what
// stands before the last quote and blank ahead of the run word, the version
// what follows the last " version " before the compiler settings.
std::optional<ReportHeader1> ReadReportHeaderLine1(const std::string& line);

struct ReportHeader2 {
  std::string Os, Cpu, Features;
  size_t CpuAt = 0;  // where the processor text begins in the line
};
// Header line 2; nullopt for a line that does not start with OS: " and end
// with ". or holds no ". CPU :". The last " / " ends the processor text
// (without one, there are no features).
std::optional<ReportHeader2> ReadReportHeaderLine2(const std::string& line);

// Appends one block with the given header lines to `fileName`: the file's
// lines (none when it does not exist) are read into `reportFileLines`, the
// block is added to them and written after the old lines, the file locked
// meanwhile against other programs appending to it (AppendTextLines). Raises
// EFileError naming the file and the reason when the file cannot be read or
// written; the file is then as it was.
void AppendBlockToReportFile(const std::string& fileName, const std::string& header1, const std::string& header2,
                             const TReportPane& pane, std::vector<std::string>& reportFileLines);
// The same with the header lines made by `headerLines` once the old lines
// have been read (so that the time in them is the time of the append).
void AppendBlockToReportFile(const std::string& fileName,
                             const std::function<std::vector<std::string>()>& headerLines, const TReportPane& pane,
                             std::vector<std::string>& reportFileLines);

// Writes the pane's lines, no headers, to `fileName`, replacing its content
// (WriteTextLines): a file the user may not write is refused.
void SaveReportLines(const TReportPane& pane, const std::string& fileName);
