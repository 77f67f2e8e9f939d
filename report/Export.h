#pragma once
// Machine-readable results: one JSON document, or a set of CSV files, from a
// plain record of what a benchmark command measured.
#include <optional>
#include <string>
#include <vector>

#include "platform/Environment.h"

struct ExportRun {
  std::optional<double> Value;       // the benchmark value, when measured
  std::optional<double> Stable;      // the steadier figure, when measured
  std::vector<double> ValuePoints;   // per string 1..255, when measured
  std::vector<double> StablePoints;  // per string 1..255, when measured
};

struct ExportCandidate {
  std::string Name;
  std::string AlignmentDigit;
  std::vector<ExportRun> Runs;
};

struct ExportComparison {
  std::string A, B;
  double Ratio = 1, CiLow = 1, CiHigh = 1;
  std::string Verdict;
  int Rounds = 0;
};

struct ExportDocument {
  std::string Command;             // "bench", "compare", "benchmark", "validate"
  std::string ToolVersion;
  std::vector<std::string> Lines;  // every line the run wrote, in order
  std::vector<ExportCandidate> Candidates;
  std::optional<ExportComparison> Comparison;
  std::string CpuText;
  std::optional<double> MeasuredClockMHz;
  EnvironmentRecord Environment;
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
//   base.csv               candidate,alignment,run,value,stable
//   base-points.csv        candidate,alignment,run,string,value_point,stable_point
//   base-environment.csv   key,value (comparison and lines included)
// Their names, in that order.
std::vector<std::string> ExportCsvPaths(const std::string& path);
// The three texts, in the order of ExportCsvPaths.
std::vector<std::string> ExportCsvTexts(const ExportDocument& document);

// Write the files through ReplaceFileWhole (FileRules.h): an existing file is
// replaced only once the new text is complete beside it, in a temporary file
// of its own that never stays behind; a link, a pipe or a device is taken as
// the file rules say. Raise EFileError "cannot write /full/path: reason" (or
// "cannot create" for a file that was not there) naming the file at fault.
void WriteExportJson(const ExportDocument& document, const std::string& path);
void WriteExportCsv(const ExportDocument& document, const std::string& path);
