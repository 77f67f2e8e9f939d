#pragma once
// One line of the report pane and of the report files. A result line is
// "name TAB alignment TAB value", where the alignment is the entry address's
// last hexadecimal digit, or "Exception" for a run that failed; the line of a
// single Validate has no alignment field: "name TAB verdict". This makes the
// lines; reading them back from the pane is report/PaneText.h.
#include <string>

struct ReportLine {
  std::string Name;
  std::string Alignment;  // empty for the two-field verdict line
  std::string Value;
};

// The line's text: two fields when Alignment is empty, three otherwise.
std::string FormatReportLine(const ReportLine& line);

// name TAB digit TAB value, the digit being the last character of `addressText`
// (AddressText of the entry).
ReportLine ResultLine(const std::string& name, const std::string& addressText, const std::string& value);
// name TAB Exception TAB value.
ReportLine ExceptionLine(const std::string& name, const std::string& value);
// name TAB verdict.
ReportLine VerdictLine(const std::string& name, const std::string& verdict);
