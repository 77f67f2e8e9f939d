#pragma once
// One line of the report pane and of the report files. A result line is
// "name TAB alignment TAB value", where the alignment is the entry address's
// last hexadecimal digit, or "Exception" for a run that failed; the line of a
// single Validate has no alignment field: "name TAB verdict". This makes the
// lines and reads them back; what the window does with the pane's lines by
// their text is report/PaneText.h.
#include <optional>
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

// Reading a line back, whatever made it: the name is what stands before the
// first TAB, the value what stands after the last one, so a result line and
// a single Validate's line read alike.
// Text before the first TAB (the whole line when it has none).
std::string LineName(const std::string& line);
// Text after the last TAB (the whole line when it has none).
std::string LineValueText(const std::string& line);
// The fields of a line's text: LineName, LineValueText, and whatever stands
// between the first and the last TAB as the alignment (empty when the line has
// fewer than two TABs).
ReportLine ParseReportLine(const std::string& text);

// A result line as the commands write it, for files that come from
// elsewhere: exactly three fields and a name that is not empty; nullopt for
// any other text. The alignment field is taken as it stands (a digit, or
// "Exception": see IsAlignmentDigit).
std::optional<ReportLine> ParseResultLine(const std::string& text);
// One upper-case hexadecimal digit, as ResultLine writes it.
bool IsAlignmentDigit(const std::string& field);
