#pragma once
// Machine-readable results: one JSON document, or a set of CSV files, from a
// plain record of what a benchmark command measured.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Environment.h"
#include "report/RowCounts.h"

struct ExportRun {
  std::optional<double> Value;       // the benchmark value, when measured
  std::optional<double> Stable;      // the steadier figure, when measured
  std::vector<double> ValuePoints;   // per string 1..255, when measured
  std::vector<double> StablePoints;  // per string 1..255, when measured
  // The steadier figure's uncertainty in percent (unset when not measured or
  // not known), whether it settled, and its time per call in nanoseconds.
  std::optional<double> StableErrorPercent;
  std::optional<bool> Settled;
  std::optional<double> NsPerCall;
  // How the steadier figure was taken ("scaled-3", ...; empty: not said),
  // and what each way would have given in the same run.
  std::string FigureMethod = {};
  std::vector<std::pair<std::string, double>> StableMethods = {};
};

// Why a candidate failed its validation, or which of its results on the
// benchmark strings was wrong: the fields a script can read one by one, and
// the whole reason in words.
struct ExportFailure {
  std::optional<int> Test;          // 1..14; none for the benchmark strings
  std::string Covers;               // what the test covers
  std::string Text;                 // the short text ("0 <> 1") or the fault's message
  std::optional<int> StringNumber;  // 1..255 on the benchmark strings
  std::optional<int> Length;        // of the string; none for the null pointer or a fault
  std::vector<int> Positions;       // where the character stands in the string, the first few
  std::optional<int> Character;
  std::optional<long long> Returned, Expected;
  std::string Reason;               // everything above in one line
};

struct ExportCandidate {
  std::string Name;
  std::string AlignmentDigit;
  std::vector<ExportRun> Runs;
  std::string Verdict;                  // "Passed", "Failed", or empty: not validated
  std::optional<ExportFailure> Failure;
};

struct ExportComparison {
  std::string A, B;
  double Ratio = 1, CiLow = 1, CiHigh = 1;
  std::string Verdict;
  int Rounds = 0;
};

struct ExportDocument {
  std::string Command;             // "bench", "compare", "benchmark", "validate"
  bool Interrupted = false;        // stopped by Ctrl-C or SIGTERM: what was finished
  std::string ToolVersion;
  std::vector<std::string> Lines;  // every line the run wrote, in order
  std::vector<ExportCandidate> Candidates;
  std::optional<ExportComparison> Comparison;
  std::string CpuText;
  std::optional<double> MeasuredClockMHz;
  // Where it ran, as the report file would say it: the processor target tag
  // of the report file names and the second header line of a block.
  std::string TargetTag;
  std::string MachineLine;
  EnvironmentRecord Environment;
  // The exact counts of the candidates that were counted, found by name, and
  // how they were made (empty: not counted).
  std::vector<RowCounts> Counts;
  std::string CountMethod;
  // --bench: each timed candidate's stable_median over the run's least one,
  // by name.
  std::map<std::string, double> TimesBest;

  std::optional<double> TimesBestOf(const std::string& name) const {
    const auto it = TimesBest.find(name);
    return it == TimesBest.end() ? std::nullopt : std::optional<double>(it->second);
  }
};

// The document as JSON text (UTF-8; bytes that are not valid UTF-8 become
// U+FFFD, numbers that are not finite become null).
std::string ExportJsonText(const ExportDocument& document);

// A JSON string literal of `text`, quotes included.
std::string JsonString(const std::string& text);

// A CSV field: quoted when it holds a comma, a quote or a line break, quotes
// inside doubled.
std::string CsvField(const std::string& text);

// The CSV files of a document, by the name the user gave (base.csv):
//   base.csv               candidate,alignment,run,value,stable,stable_err_pct,
//                          settled,ns_per_call,verdict, the failure's fields
//                          and its reason; one row per run, and one with the
//                          run empty for a candidate without runs
//   base-points.csv        candidate,alignment,run,string,value_point,stable_point
//   base-environment.csv   key,value (comparison and lines included)
// Their names, in that order. A document with counts also gets
//   base-counts.csv        candidate,alignment,method,string,instructions_t,
//                          instructions_x,branches_t,branches_x,note; one
//                          row per string (note: the flag, if any), one with
//                          the string empty for a candidate that could not be
//                          counted (note: why)
// (ExportCountsCsvPath), written after the three.
std::vector<std::string> ExportCsvPaths(const std::string& path);
std::string ExportCountsCsvPath(const std::string& path);
std::string ExportCountsCsvText(const ExportDocument& document);
// The three texts, in the order of ExportCsvPaths.
std::vector<std::string> ExportCsvTexts(const ExportDocument& document);

// Write the files through ReplaceFileWhole (FileRules.h): an existing file is
// replaced only once the new text is complete beside it, in a temporary file
// of its own that never stays behind (Ctrl-C, a second one included, waits
// until the file stands under its name); a link, a pipe or a device is taken
// as the file rules say. Raise EFileError "cannot write /full/path: reason"
// (or "cannot create" for a file that was not there) naming the file at fault.
void WriteExportJson(const ExportDocument& document, const std::string& path);
void WriteExportCsv(const ExportDocument& document, const std::string& path);
