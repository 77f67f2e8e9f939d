#include "report/Export.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/PathSeparators.h"
#include "report/FileRules.h"

namespace {

// Shortest text that reads back as the same double, in the C locale whatever
// the user's locale says about decimal separators.
std::string Number(double value) {
  if (!std::isfinite(value)) return "null";
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  if (result.ec != std::errc()) return "null";  // never the buffer's other bytes
  return std::string(text, result.ptr);
}

std::string Optional(const std::optional<double>& value) { return value ? Number(*value) : "null"; }
std::string Optional(const std::optional<int>& value) { return value ? std::to_string(*value) : "null"; }
std::string Optional(const std::optional<bool>& value) { return value ? (*value ? "true" : "false") : "null"; }
std::string Optional(const std::optional<long long>& value) { return value ? std::to_string(*value) : "null"; }
// An empty text is "not given".
std::string OptionalText(const std::string& text) { return text.empty() ? "null" : JsonString(text); }

// Length of the valid UTF-8 sequence at text[i], or 0.
size_t Utf8Length(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  size_t length;
  uint32_t code;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) length = 2, code = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) length = 3, code = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) length = 4, code = c & 0x07;
  else return 0;
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
  if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
      (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return length;
}

std::string Array(const std::vector<double>& values) {
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) out.append(i ? "," : "").append(Number(values[i]));
  return out + "]";
}

std::string Join(const std::vector<int>& values, const char* separator) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) out += (i ? separator : "") + std::to_string(values[i]);
  return out;
}

std::string CsvRow(const std::vector<std::string>& fields) {
  std::string row;
  for (size_t i = 0; i < fields.size(); ++i) row.append(i ? "," : "").append(CsvField(fields[i]));
  return row + "\r\n";
}

std::string CsvOptional(const std::optional<double>& value) { return value ? Number(*value) : ""; }
std::string CsvOptional(const std::optional<int>& value) { return value ? std::to_string(*value) : ""; }
std::string CsvOptional(const std::optional<long long>& value) { return value ? std::to_string(*value) : ""; }

std::string FailureJson(const std::optional<ExportFailure>& failure) {
  if (!failure) return "null";
  const ExportFailure& f = *failure;
  return "{\"test\": " + Optional(f.Test) + ", \"covers\": " + OptionalText(f.Covers) + ", \"text\": " +
         JsonString(f.Text) + ", \"string_number\": " + Optional(f.StringNumber) + ", \"length\": " +
         Optional(f.Length) + ", \"positions\": [" + Join(f.Positions, ",") + "], \"character\": " +
         Optional(f.Character) + ", \"returned\": " + Optional(f.Returned) + ", \"expected\": " +
         Optional(f.Expected) + ", \"reason\": " + JsonString(f.Reason) + "}";
}

// The verdict and failure columns of the runs file.
std::vector<std::string> FailureColumns(const ExportCandidate& c) {
  if (!c.Failure) return {c.Verdict, "", "", "", "", "", "", "", ""};
  const ExportFailure& f = *c.Failure;
  return {c.Verdict,          CsvOptional(f.Test),      CsvOptional(f.StringNumber), CsvOptional(f.Length),
          Join(f.Positions, " "), CsvOptional(f.Character), CsvOptional(f.Returned),  CsvOptional(f.Expected),
          f.Reason};
}

// The steadier figure's way of being taken, and what each way gave (null
// and empty when the run does not say).
std::string FigureMethodJson(const ExportRun& run) {
  std::string out = ", \"figure_method\": " + OptionalText(run.FigureMethod) + ", \"stable_methods\": {";
  for (size_t m = 0; m < run.StableMethods.size(); ++m)
    out += (m ? ", " : "") + JsonString(run.StableMethods[m].first) + ": " + Number(run.StableMethods[m].second);
  return out + "}";
}

std::string CountArray(const std::vector<StringCounts>& strings, uint64_t StringCounts::*field) {
  std::string out = "[";
  for (size_t i = 0; i < strings.size(); ++i) out.append(i ? "," : "").append(std::to_string(strings[i].*field));
  return out + "]";
}

std::string BranchArray(const std::vector<StringCounts>& strings, std::optional<uint64_t> StringCounts::*field) {
  if (strings.empty()) return "null";
  std::string out = "[";
  for (size_t i = 0; i < strings.size(); ++i) {
    if (!(strings[i].*field)) return "null";
    out.append(i ? "," : "").append(std::to_string(*(strings[i].*field)));
  }
  return out + "]";
}

std::string CountsJson(const RowCounts* counts) {
  if (!counts) return "null";
  const RowCounts& c = *counts;
  const std::optional<double> value = c.Counted() ? std::optional<double>(CountValue(c)) : std::nullopt;
  const std::optional<double> perCall = c.Counted() ? std::optional<double>(InstructionsPerCall(c)) : std::nullopt;
  return "{\"method\": " + JsonString(c.Method) + ", \"value\": " + Optional(value) + ", \"instr_per_call\": " +
         Optional(perCall) + ", \"branches_per_call\": " + Optional(BranchesPerCall(c)) +
         ", \"instructions_t\": " + (c.Counted() ? CountArray(c.Strings, &StringCounts::T) : "null") +
         ", \"instructions_x\": " + (c.Counted() ? CountArray(c.Strings, &StringCounts::X) : "null") +
         ", \"branches_t\": " + BranchArray(c.Strings, &StringCounts::BranchesT) +
         ", \"branches_x\": " + BranchArray(c.Strings, &StringCounts::BranchesX) +
         ", \"reason\": " + OptionalText(c.Reason) + ", \"flag\": " + OptionalText(c.Flag) + "}";
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t length = Utf8Length(text, i);
    if (length == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    if (length > 1) {
      out.append(text, i, length);
      i += length;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  return out + "\"";
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string ExportJsonText(const ExportDocument& d) {
  const EnvironmentRecord& e = d.Environment;
  std::string out = "{\n";
  out += "  \"command\": " + JsonString(d.Command) + ",\n";
  out += std::string("  \"interrupted\": ") + (d.Interrupted ? "true" : "false") + ",\n";
  out += "  \"tool_version\": " + JsonString(d.ToolVersion) + ",\n";
  out += "  \"target\": " + OptionalText(d.TargetTag) + ",\n";
  out += "  \"machine\": " + OptionalText(d.MachineLine) + ",\n";
  out += "  \"environment\": {\n";
  out += "    \"cpu\": " + JsonString(d.CpuText) + ",\n";
  out += "    \"measured_clock_mhz\": " + Optional(d.MeasuredClockMHz) + ",\n";
  out += "    \"processors_allowed\": [" + Join(e.AllowedProcessors, ",") + "],\n";
  out += "    \"processor_used\": " + (e.ProcessorUsed >= 0 ? std::to_string(e.ProcessorUsed) : "null") + ",\n";
  out += "    \"nice_before\": " + Optional(e.NiceBefore) + ",\n";
  out += "    \"nice_asked\": " + Optional(e.NiceAsked) + ",\n";
  out += "    \"nice_obtained\": " + Optional(e.NiceObtained) + ",\n";
  out += std::string("    \"priority_raised\": ") + (e.PriorityRaised ? "true" : "false") + ",\n";
  out += "    \"steal_seconds\": " + Optional(e.StealSeconds) + ",\n";
  out += "    \"kernel\": " + JsonString(e.Kernel) + ",\n";
  out += "    \"distribution\": " + JsonString(e.Distribution) + "\n";
  out += "  },\n";
  out += "  \"count_method\": " + OptionalText(d.CountMethod) + ",\n";
  out += "  \"lines\": [";
  for (size_t i = 0; i < d.Lines.size(); ++i) out += (i ? ",\n    " : "\n    ") + JsonString(d.Lines[i]);
  out += d.Lines.empty() ? "],\n" : "\n  ],\n";
  out += "  \"candidates\": [";
  for (size_t c = 0; c < d.Candidates.size(); ++c) {
    const ExportCandidate& candidate = d.Candidates[c];
    out += c ? ",\n" : "\n";
    out += "    {\"name\": " + JsonString(candidate.Name) + ", \"alignment\": " + JsonString(candidate.AlignmentDigit) +
           ", \"verdict\": " + OptionalText(candidate.Verdict) + ", \"failure\": " + FailureJson(candidate.Failure) +
           ", \"times_best\": " + Optional(d.TimesBestOf(candidate.Name)) + ", \"runs\": [";
    for (size_t r = 0; r < candidate.Runs.size(); ++r) {
      const ExportRun& run = candidate.Runs[r];
      out += r ? ",\n      " : "\n      ";
      out += "{\"value\": " + Optional(run.Value) + ", \"stable\": " + Optional(run.Stable) +
             ", \"stable_err_pct\": " + Optional(run.StableErrorPercent) + ", \"settled\": " + Optional(run.Settled) +
             ", \"ns_per_call\": " + Optional(run.NsPerCall) + ", \"value_points\": " + Array(run.ValuePoints) + ", \"stable_points\": " + Array(run.StablePoints) +
             FigureMethodJson(run) + "}";
    }
    out += candidate.Runs.empty() ? "]" : "\n    ]";
    out += ", \"counts\": " + CountsJson(CountsNamed(d.Counts, candidate.Name)) + "}";
  }
  out += d.Candidates.empty() ? "],\n" : "\n  ],\n";
  out += "  \"comparison\": ";
  if (d.Comparison) {
    const ExportComparison& c = *d.Comparison;
    out += "{\"a\": " + JsonString(c.A) + ", \"b\": " + JsonString(c.B) + ", \"rounds\": " + std::to_string(c.Rounds) +
           ", \"ratio\": " + Number(c.Ratio) + ", \"ci_low\": " + Number(c.CiLow) + ", \"ci_high\": " +
           Number(c.CiHigh) + ", \"verdict\": " + JsonString(c.Verdict) + "}\n";
  } else {
    out += "null\n";
  }
  return out + "}\n";
}

std::vector<std::string> ExportCsvPaths(const std::string& path) {
  std::string stem = path;
  std::string extension = ".csv";
  const size_t slash = path.find_last_of(PathSeparators);
  const size_t dot = path.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) {
    stem = path.substr(0, dot);
    extension = path.substr(dot);
  }
  return {path, stem + "-points" + extension, stem + "-environment" + extension};
}

std::string ExportCountsCsvPath(const std::string& path) {
  const std::string points = ExportCsvPaths(path)[1];
  return points.substr(0, points.rfind("-points")) + "-counts" + points.substr(points.rfind("-points") + 7);
}

std::string ExportCountsCsvText(const ExportDocument& d) {
  std::string text = CsvRow({"candidate", "alignment", "method", "string", "instructions_t", "instructions_x",
                             "branches_t", "branches_x", "note"});
  const auto branches = [](const std::optional<uint64_t>& b) { return b ? std::to_string(*b) : std::string(); };
  for (const RowCounts& c : d.Counts) {
    if (!c.Counted()) text += CsvRow({c.Name, c.AlignmentDigit, c.Method, "", "", "", "", "", c.Reason});
    for (size_t i = 0; i < c.Strings.size(); ++i) {
      const StringCounts& s = c.Strings[i];
      text += CsvRow({c.Name, c.AlignmentDigit, c.Method, std::to_string(i + 1), std::to_string(s.T),
                      std::to_string(s.X), branches(s.BranchesT), branches(s.BranchesX), c.Flag});
    }
  }
  return text;
}

std::vector<std::string> ExportCsvTexts(const ExportDocument& d) {
  std::string runs = CsvRow({"candidate", "alignment", "run", "value", "stable", "stable_err_pct", "settled",
                             "ns_per_call", "verdict", "failure_test", "failure_string", "failure_length",
                             "failure_positions", "failure_character", "failure_returned", "failure_expected",
                             "failure", "times_best"});
  std::string points = CsvRow({"candidate", "alignment", "run", "string", "value_point", "stable_point"});
  for (const ExportCandidate& c : d.Candidates) {
    const std::vector<std::string> failure = FailureColumns(c);
    const auto runRow = [&](const std::vector<std::string>& fields) {
      std::vector<std::string> row = fields;
      row.insert(row.end(), failure.begin(), failure.end());
      row.push_back(CsvOptional(d.TimesBestOf(c.Name)));
      runs += CsvRow(row);
    };
    if (c.Runs.empty()) runRow({c.Name, c.AlignmentDigit, "", "", "", "", "", ""});
    for (size_t r = 0; r < c.Runs.size(); ++r) {
      const ExportRun& run = c.Runs[r];
      const std::string number = std::to_string(r + 1);
      runRow({c.Name, c.AlignmentDigit, number, CsvOptional(run.Value), CsvOptional(run.Stable),
              CsvOptional(run.StableErrorPercent), run.Settled ? (*run.Settled ? "true" : "false") : "",
              CsvOptional(run.NsPerCall)});
      const size_t strings = std::max(run.ValuePoints.size(), run.StablePoints.size());
      for (size_t i = 0; i < strings; ++i)
        points += CsvRow({c.Name, c.AlignmentDigit, number, std::to_string(i + 1),
                          i < run.ValuePoints.size() ? Number(run.ValuePoints[i]) : "",
                          i < run.StablePoints.size() ? Number(run.StablePoints[i]) : ""});
    }
  }
  const EnvironmentRecord& e = d.Environment;
  std::string environment = CsvRow({"key", "value"});
  const auto add = [&](const std::string& key, const std::string& value) { environment += CsvRow({key, value}); };
  add("command", d.Command);
  add("interrupted", d.Interrupted ? "true" : "false");
  add("tool_version", d.ToolVersion);
  add("cpu", d.CpuText);
  add("target", d.TargetTag);
  add("machine", d.MachineLine);
  add("measured_clock_mhz", CsvOptional(d.MeasuredClockMHz));
  add("processors_allowed", Join(e.AllowedProcessors, " "));
  add("processor_used", e.ProcessorUsed >= 0 ? std::to_string(e.ProcessorUsed) : "");
  add("nice_before", CsvOptional(e.NiceBefore));
  add("nice_asked", CsvOptional(e.NiceAsked));
  add("nice_obtained", CsvOptional(e.NiceObtained));
  add("priority_raised", e.PriorityRaised ? "true" : "false");
  add("steal_seconds", CsvOptional(e.StealSeconds));
  add("kernel", e.Kernel);
  add("distribution", e.Distribution);
  if (!d.CountMethod.empty()) add("count_method", d.CountMethod);
  if (d.Comparison) {
    add("compare_a", d.Comparison->A);
    add("compare_b", d.Comparison->B);
    add("compare_rounds", std::to_string(d.Comparison->Rounds));
    add("compare_ratio", Number(d.Comparison->Ratio));
    add("compare_ci_low", Number(d.Comparison->CiLow));
    add("compare_ci_high", Number(d.Comparison->CiHigh));
    add("compare_verdict", d.Comparison->Verdict);
  }
  for (size_t i = 0; i < d.Lines.size(); ++i) add("line " + std::to_string(i + 1), d.Lines[i]);
  return {runs, points, environment};
}

void WriteExportJson(const ExportDocument& document, const std::string& path) {
  ReplaceFileWhole(path, ExportJsonText(document));
}

void WriteExportCsv(const ExportDocument& document, const std::string& path) {
  const std::vector<std::string> paths = ExportCsvPaths(path);
  const std::vector<std::string> texts = ExportCsvTexts(document);
  for (size_t i = 0; i < paths.size(); ++i) ReplaceFileWhole(paths[i], texts[i]);
  if (!document.Counts.empty()) ReplaceFileWhole(ExportCountsCsvPath(path), ExportCountsCsvText(document));
}
