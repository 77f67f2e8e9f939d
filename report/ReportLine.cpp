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

std::optional<ReportLine> ParseResultLine(const std::string& text) {
  const size_t first = text.find('\t');
  if (first == 0 || first == std::string::npos) return std::nullopt;
  const size_t second = text.find('\t', first + 1);
  if (second == std::string::npos || text.find('\t', second + 1) != std::string::npos) return std::nullopt;
  return ParseReportLine(text);
}

bool IsAlignmentDigit(const std::string& field) {
  return field.size() == 1 && ((field[0] >= '0' && field[0] <= '9') || (field[0] >= 'A' && field[0] <= 'F'));
}
