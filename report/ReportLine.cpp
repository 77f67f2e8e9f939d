/*
 * Fills report lines for results, failures and verdicts, and joins their fields with TABs.
 */
#include "report/ReportLine.h"

std::string FormatReportLine(const ReportLine& line) {
  if (line.Alignment.empty()) return line.Name + "\t" + line.Value;
  return line.Name + "\t" + line.Alignment + "\t" + line.Value;
}

ReportLine ResultLine(const std::string& name, const std::string& addressText, const std::string& value) {
  // An empty address has no last character to take; the alignment then stays empty and
  // FormatReportLine writes two fields.
  return {name, addressText.empty() ? std::string() : std::string(1, addressText.back()), value};
}

ReportLine ExceptionLine(const std::string& name, const std::string& value) { return {name, "Exception", value}; }

ReportLine VerdictLine(const std::string& name, const std::string& verdict) { return {name, "", verdict}; }
