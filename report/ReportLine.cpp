#include "report/ReportLine.h"

std::string FormatReportLine(const ReportLine& line) {
  if (line.Alignment.empty()) return line.Name + "\t" + line.Value;
  return line.Name + "\t" + line.Alignment + "\t" + line.Value;
}

ReportLine ResultLine(const std::string& name, const std::string& addressText, const std::string& value) {
  return {name, addressText.empty() ? std::string() : std::string(1, addressText.back()), value};
}

ReportLine ExceptionLine(const std::string& name, const std::string& value) { return {name, "Exception", value}; }

ReportLine VerdictLine(const std::string& name, const std::string& verdict) { return {name, "", verdict}; }

std::string LineName(const std::string& line) { return line.substr(0, line.find('\t')); }

std::string LineValueText(const std::string& line) {
  const size_t tab = line.rfind('\t');
  return tab == std::string::npos ? line : line.substr(tab + 1);
}

ReportLine ParseReportLine(const std::string& text) {
  ReportLine line{LineName(text), "", LineValueText(text)};
  const size_t first = text.find('\t');
  const size_t last = text.rfind('\t');
  if (first != std::string::npos && last != first) line.Alignment = text.substr(first + 1, last - first - 1);
  return line;
}
