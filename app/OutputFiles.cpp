/*
 * Lists the files the exports will produce and tests that list in two ways. One check throws at
 * the first clash, be it an export with a report file or the JSON file with a CSV file. The other
 * throws nothing for a refused file but gathers the refusals, report file first, so that they can
 * be told together.
 */
#include "app/OutputFiles.h"

#include <filesystem>

#include "platform/LongOptions.h"
#include "platform/FileIdentity.h"
#include "report/FileRules.h"

namespace {

// Whether two names stand for the same file, whether or not it is there yet.
bool SameFileName(const std::string& a, const std::string& b) {
  const std::string first = FileIdentityOfPath(a), second = FileIdentityOfPath(b);
  // Identity decides only when both names have one; otherwise the resolved paths are compared, so
  // "out/../a.csv" and "a.csv" match while neither out nor a.csv exists.
  if (!first.empty() && !second.empty()) return first == second;
  std::error_code ec;
  const std::filesystem::path x = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ec), ec);
  const std::filesystem::path y = std::filesystem::weakly_canonical(std::filesystem::absolute(b, ec), ec);
  return x == y;
}

}  // namespace

std::vector<std::string> ExportPaths(const ExportTargets& exports) {
  std::vector<std::string> paths;
  // The JSON path must go first: CheckExportsSpareReportFiles takes paths[0] for it and compares
  // the rest against it.
  if (!exports.Json.empty()) paths.push_back(exports.Json);
  if (!exports.Csv.empty())
    for (const std::string& path : ExportCsvPaths(exports.Csv)) paths.push_back(path);
  if (!exports.Csv.empty() && exports.Counts) paths.push_back(ExportCountsCsvPath(exports.Csv));
  return paths;
}

void CheckExportsSpareReportFiles(const ExportTargets& exports, const ReportFileNames& reportFiles) {
  const std::vector<std::string> paths = ExportPaths(exports);
  for (const std::string& path : paths) {
    const std::string option = path == exports.Json ? "--json" : "--csv";
    for (const std::string* report : {&reportFiles.Validation, &reportFiles.Benchmark})
      if (SameFileName(path, *report))
        throw ELongOptionUsage(option + " " + (option == "--json" ? exports.Json : exports.Csv) +
                               " would replace the report file " + FullPath(*report) +
                               ", which keeps every run's block; export to another file");
  }
  if (!exports.Json.empty())
    for (size_t i = 1; i < paths.size(); ++i)
      if (SameFileName(paths[0], paths[i]))
        throw ELongOptionUsage("--json and --csv would both write " + FullPath(paths[i]));
}

std::vector<std::string> OutputFileRefusals(const ExportTargets& exports, const std::string& reportFile,
                                            bool deletedFirst) {
  std::vector<std::string> refusals;
  // The report file is added to and the exports are replaced whole, hence the two different tests.
  if (!reportFile.empty())
    if (const auto refusal = CheckAppendable(reportFile, deletedFirst)) refusals.push_back(RefusalText(*refusal));
  for (const std::string& path : ExportPaths(exports))
    if (const auto refusal = CheckReplaceable(path)) refusals.push_back(RefusalText(*refusal));
  return refusals;
}
