/*
 * Turns a finished ExportDocument into text, either one JSON document or a set of CSV texts, and
 * passes each text with its path to ReplaceFileWhole. The JSON is built from the inside out: small
 * helpers render single values, and the object builders join them without looking at them again,
 * so a value must already be JSON text when it reaches them. The CSV side works the other way
 * round: callers pass raw text and CsvRow quotes each field. A value that is not set becomes null
 * in JSON and an empty field in CSV. No state is kept between calls, but ExportCsvPaths and
 * ExportCsvTexts must list the files in the same order, because WriteExportCsv pairs them by
 * index.
 */
#include "report/Export.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/PathSeparators.h"
#include "report/ExportKeys.h"
#include "report/FileRules.h"
#include "report/JsonText.h"

namespace {

// Shortest text that reads back as the same double, in the C locale whatever
// the user's locale says about decimal separators.
std::string Number(double value) {
  // std::to_chars would write inf or nan, which JSON does not allow as numbers. The CSV files use
  // this function too, so a number there that is set but not finite reads null, while one that is
  // not set is an empty field.
  if (!std::isfinite(value)) return "null";
  // The shortest form of a double needs at most 24 characters, as in -2.2250738585072014e-308.
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  if (result.ec != std::errc()) return "null";  // never the buffer's other bytes
  // std::to_chars writes no terminating zero, so the end of the text comes from result.ptr.
  return std::string(text, result.ptr);
}

// A value that is set can still come out as null here, when Number finds it not finite.
std::string Optional(const std::optional<double>& value) { return value ? Number(*value) : "null"; }
std::string Optional(const std::optional<int>& value) { return value ? std::to_string(*value) : "null"; }
// The outer test asks whether there is a value, the inner one which it is, so an unset flag gives
// null and not false.
std::string Optional(const std::optional<bool>& value) { return value ? (*value ? "true" : "false") : "null"; }
std::string Optional(const std::optional<long long>& value) { return value ? std::to_string(*value) : "null"; }
// An empty text is "not given".
std::string OptionalText(const std::string& text) { return text.empty() ? "null" : JsonString(text); }

// The members of an object, each a name and its value's JSON text.
using Members = std::vector<std::pair<std::string, std::string>>;

// An object on one line: {"name": value, "other": value}.
std::string InlineObject(const Members& members) {
  // Names are escaped here, values are copied as they stand: a plain string passed as a value
  // without JsonString would break the document. An empty list gives {}.
  std::string out = "{";
  for (size_t m = 0; m < members.size(); ++m)
    out.append(m ? ", " : "").append(JsonString(members[m].first)).append(": ").append(members[m].second);
  return out + "}";
}

// An object of one member per line, `indent` blanks in, its closing brace
// two blanks less.
std::string BlockObject(const Members& members, int indent) {
  // The indent must be at least 2, since the closing brace gets indent - 2 blanks and a negative
  // count would turn into a huge size. The document uses 2, so its brace closes at the margin; the
  // environment inside it uses 4 and closes at 2, level with its own key.
  const std::string in(indent, ' ');
  std::string out = "{\n";
  for (size_t m = 0; m < members.size(); ++m)
    out.append(m ? ",\n" : "").append(in).append(JsonString(members[m].first)).append(": ").append(members[m].second);
  return out + "\n" + std::string(indent - 2, ' ') + "}";
}

// A number that is not finite becomes null in its place instead of being dropped, so the later
// points keep their index.
std::string Array(const std::vector<double>& values) {
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) out.append(i ? "," : "").append(Number(values[i]));
  return out + "]";
}

// The separator goes between values only: 1, 2, 3 with a blank give "1 2 3", and an empty list
// gives an empty text. The CSV files join with a blank, which keeps the list in one field that
// needs no quotes.
std::string Join(const std::vector<int>& values, const char* separator) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) out += (i ? separator : "") + std::to_string(values[i]);
  return out;
}

// [1,2,3]. (Built by appending: "[" + a temporary trips the compiler's false
// overlap warning.)
std::string IntArray(const std::vector<int>& values) {
  std::string out = "[";
  out.append(Join(values, ","));
  return out.append("]");
}

// Each row ends in CR LF, the usual CSV line end, on every platform. Fields must come in raw,
// because one already passed through CsvField would be quoted twice.
std::string CsvRow(const std::vector<std::string>& fields) {
  std::string row;
  for (size_t i = 0; i < fields.size(); ++i) row.append(i ? "," : "").append(CsvField(fields[i]));
  return row + "\r\n";
}

// An empty field keeps "not measured" apart from a measured 0.
std::string CsvOptional(const std::optional<double>& value) { return value ? Number(*value) : ""; }
std::string CsvOptional(const std::optional<int>& value) { return value ? std::to_string(*value) : ""; }
std::string CsvOptional(const std::optional<long long>& value) { return value ? std::to_string(*value) : ""; }

// Only Covers treats an empty text as not given. Text and Reason stay strings even when empty, and
// Positions stays an array, [] when there are none.
std::string FailureJson(const std::optional<ExportFailure>& failure) {
  if (!failure) return "null";
  const ExportFailure& f = *failure;
  return InlineObject({{FailureKey::Test, Optional(f.Test)},
                       {FailureKey::Covers, OptionalText(f.Covers)},
                       {FailureKey::Text, JsonString(f.Text)},
                       {FailureKey::StringNumber, Optional(f.StringNumber)},
                       {FailureKey::Length, Optional(f.Length)},
                       {FailureKey::Positions, IntArray(f.Positions)},
                       {FailureKey::Character, Optional(f.Character)},
                       {FailureKey::Returned, Optional(f.Returned)},
                       {FailureKey::Expected, Optional(f.Expected)},
                       {FailureKey::Reason, JsonString(f.Reason)}});
}

// The verdict and failure columns of the runs file.
std::vector<std::string> FailureColumns(const ExportCandidate& c) {
  // Both returns must give nine fields, the verdict and eight for the failure, in the order of the
  // header in ExportCsvTexts; otherwise the columns after them would shift. Covers and Text have
  // no column of their own.
  if (!c.Failure) return {c.Verdict, "", "", "", "", "", "", "", ""};
  const ExportFailure& f = *c.Failure;
  return {c.Verdict,          CsvOptional(f.Test),      CsvOptional(f.StringNumber), CsvOptional(f.Length),
          Join(f.Positions, " "), CsvOptional(f.Character), CsvOptional(f.Returned),  CsvOptional(f.Expected),
          f.Reason};
}

// What each way of taking the steadier figure gave, by the way's name
// (empty when the run does not say).
std::string StableMethodsJson(const ExportRun& run) {
  std::vector<std::pair<std::string, std::string>> methods;
  // The figures become JSON text here because InlineObject copies values unchanged. The methods
  // keep the order they have in the run.
  for (const auto& [method, figure] : run.StableMethods) methods.emplace_back(method, Number(figure));
  return InlineObject(methods);
}

// What was not measured shows in three ways: single values are null, the point lists are [], and
// the methods are {}.
std::string RunJson(const ExportRun& run) {
  return InlineObject({{RunKey::Value, Optional(run.Value)},
                       {RunKey::Stable, Optional(run.Stable)},
                       {RunKey::StableErrPct, Optional(run.StableErrorPercent)},
                       {RunKey::Settled, Optional(run.Settled)},
                       {RunKey::NsPerCall, Optional(run.NsPerCall)},
                       {RunKey::ValuePoints, Array(run.ValuePoints)},
                       {RunKey::StablePoints, Array(run.StablePoints)},
                       {RunKey::FigureMethod, OptionalText(run.FigureMethod)},
                       {RunKey::StableMethods, StableMethodsJson(run)}});
}

// The pointer to member picks which count to read, so one loop serves both T and X.
std::string CountArray(const std::vector<StringCounts>& strings, uint64_t StringCounts::*field) {
  std::string out = "[";
  for (size_t i = 0; i < strings.size(); ++i) out.append(i ? "," : "").append(std::to_string(strings[i].*field));
  return out + "]";
}

std::string BranchArray(const std::vector<StringCounts>& strings, std::optional<uint64_t> StringCounts::*field) {
  if (strings.empty()) return "null";
  std::string out = "[";
  for (size_t i = 0; i < strings.size(); ++i) {
    // One string without a branch count makes the whole array null: 5, unset, 7 gives null, not
    // [5,7], in which 7 would seem to belong to the second string.
    if (!(strings[i].*field)) return "null";
    out.append(i ? "," : "").append(std::to_string(*(strings[i].*field)));
  }
  return out + "]";
}

std::string CountsJson(const RowCounts* counts) {
  if (!counts) return "null";
  const RowCounts& c = *counts;
  // CountValue and InstructionsPerCall are called only when Counted() holds; otherwise both
  // figures are null.
  const std::optional<double> value = c.Counted() ? std::optional<double>(CountValue(c)) : std::nullopt;
  const std::optional<double> perCall = c.Counted() ? std::optional<double>(InstructionsPerCall(c)) : std::nullopt;
  // A candidate that could not be counted still gets this object, with null for its figures, so
  // that a reader finds the method and the reason. Only a null pointer makes the whole entry null.
  return InlineObject({{CountsKey::Method, JsonString(c.Method)},
                       {CountsKey::Value, Optional(value)},
                       {CountsKey::InstrPerCall, Optional(perCall)},
                       {CountsKey::BranchesPerCall, Optional(BranchesPerCall(c))},
                       {CountsKey::InstructionsT, c.Counted() ? CountArray(c.Strings, &StringCounts::T) : "null"},
                       {CountsKey::InstructionsX, c.Counted() ? CountArray(c.Strings, &StringCounts::X) : "null"},
                       {CountsKey::BranchesT, BranchArray(c.Strings, &StringCounts::BranchesT)},
                       {CountsKey::BranchesX, BranchArray(c.Strings, &StringCounts::BranchesX)},
                       {CountsKey::Reason, OptionalText(c.Reason)},
                       {CountsKey::Flag, OptionalText(c.Flag)}});
}

std::string CandidateJson(const ExportDocument& d, const ExportCandidate& candidate) {
  std::string runs = "[";
  // The blanks fit the place of the result in the document: candidates stand at 4, their runs at
  // 6, and the closing bracket goes back to 4. Without runs the value is a plain [].
  for (size_t r = 0; r < candidate.Runs.size(); ++r) runs += (r ? ",\n      " : "\n      ") + RunJson(candidate.Runs[r]);
  runs += candidate.Runs.empty() ? "]" : "\n    ]";
  // The times-best figure and the counts are looked up by the candidate's name, so the names in
  // the document's tables must match it exactly.
  return InlineObject({{RowKey::Name, JsonString(candidate.Name)},
                       {RowKey::Alignment, JsonString(candidate.AlignmentDigit)},
                       {RowKey::Verdict, OptionalText(candidate.Verdict)},
                       {RowKey::Failure, FailureJson(candidate.Failure)},
                       {RowKey::TimesBest, Optional(d.TimesBestOf(candidate.Name))},
                       {RowKey::Runs, runs},
                       {RowKey::Counts, CountsJson(CountsNamed(d.Counts, candidate.Name))}});
}

// The ratio and its bounds go through Number, so one that is not finite is null while the rest of
// the object stays.
std::string ComparisonJson(const std::optional<ExportComparison>& comparison) {
  if (!comparison) return "null";
  const ExportComparison& c = *comparison;
  return InlineObject({{ComparisonKey::A, JsonString(c.A)},
                       {ComparisonKey::B, JsonString(c.B)},
                       {ComparisonKey::Rounds, std::to_string(c.Rounds)},
                       {ComparisonKey::Ratio, Number(c.Ratio)},
                       {ComparisonKey::CiLow, Number(c.CiLow)},
                       {ComparisonKey::CiHigh, Number(c.CiHigh)},
                       {ComparisonKey::Verdict, JsonString(c.Verdict)}});
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  // The loop has no step of its own: each branch moves i on by the bytes it has used, one or a
  // whole UTF-8 sequence.
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t length = Utf8SequenceLength(text, i);
    if (length == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    // JSON may hold UTF-8 directly, so a longer sequence is copied whole; the switch below sees
    // single bytes only.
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
        // JSON demands an escape for the control characters below 0x20. DEL (0x7F) would be
        // allowed as it is but is escaped too.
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
  // Most fields leave here unchanged, an empty one or one with blanks included.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  // Inside quotes only the quote itself needs care: say "hi" becomes "say ""hi""". Commas and line
  // breaks stand as they are.
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string ExportJsonText(const ExportDocument& d) {
  const EnvironmentRecord& e = d.Environment;
  // Built first because BlockObject takes finished text as a value. A negative ProcessorUsed means
  // there is none to report, while 0 is a real processor number.
  const std::string environment = BlockObject(
      {{MachineKey::Cpu, JsonString(d.CpuText)},
       {MachineKey::MeasuredClockMhz, Optional(d.MeasuredClockMHz)},
       {MachineKey::ProcessorsAllowed, IntArray(e.AllowedProcessors)},
       {MachineKey::ProcessorUsed, e.ProcessorUsed >= 0 ? std::to_string(e.ProcessorUsed) : "null"},
       {MachineKey::NiceBefore, Optional(e.NiceBefore)},
       {MachineKey::NiceAsked, Optional(e.NiceAsked)},
       {MachineKey::NiceObtained, Optional(e.NiceObtained)},
       {MachineKey::PriorityRaised, e.PriorityRaised ? "true" : "false"},
       {MachineKey::StealSeconds, Optional(e.StealSeconds)},
       {MachineKey::Kernel, JsonString(e.Kernel)},
       {MachineKey::Distribution, JsonString(e.Distribution)}},
      4);
  // Each line starts with its own line break, the first one too, so every entry stands alone at 4
  // blanks. An empty list stays [] on one line.
  std::string lines = "[";
  for (size_t i = 0; i < d.Lines.size(); ++i) lines += (i ? ",\n    " : "\n    ") + JsonString(d.Lines[i]);
  lines += d.Lines.empty() ? "]" : "\n  ]";
  std::string candidates = "[";
  for (size_t c = 0; c < d.Candidates.size(); ++c)
    candidates += (c ? ",\n    " : "\n    ") + CandidateJson(d, d.Candidates[c]);
  candidates += d.Candidates.empty() ? "]" : "\n  ]";
  // The environment, lines and candidates are JSON already and go in directly; JsonString would
  // turn them into quoted strings.
  return BlockObject({{DocumentKey::Command, JsonString(d.Command)},
                      {DocumentKey::Interrupted, d.Interrupted ? "true" : "false"},
                      {DocumentKey::ToolVersion, JsonString(d.ToolVersion)},
                      {DocumentKey::Target, OptionalText(d.TargetTag)},
                      {DocumentKey::Machine, OptionalText(d.MachineLine)},
                      {DocumentKey::Environment, environment},
                      {DocumentKey::CountMethod, OptionalText(d.CountMethod)},
                      {DocumentKey::Lines, lines},
                      {DocumentKey::Candidates, candidates},
                      {DocumentKey::Comparison, ComparisonJson(d.Comparison)}},
                     2) +
         "\n";
}

std::vector<std::string> ExportCsvPaths(const std::string& path) {
  std::string stem = path;
  std::string extension = ".csv";
  const size_t slash = path.find_last_of(PathSeparators);
  const size_t dot = path.find_last_of('.');
  // The dot counts as the start of an extension only if it lies in the file's own name. In
  // out.d/base the last dot belongs to the directory, so the stem is the whole path and the points
  // file is out.d/base-points.csv.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) {
    stem = path.substr(0, dot);
    extension = path.substr(dot);
  }
  // The first path is the user's own, unchanged, even when it has no extension: base gives base,
  // base-points.csv and base-environment.csv.
  return {path, stem + "-points" + extension, stem + "-environment" + extension};
}

std::string ExportCountsCsvPath(const std::string& path) {
  // Index 1 is the points file, so this depends on the order of the list in ExportCsvPaths.
  const std::string points = ExportCsvPaths(path)[1];
  // Searching from the end spares a "-points" in the user's own name: my-points.csv has the points
  // file my-points-points.csv and gives my-points-counts.csv. The 7 is the length of "-points".
  return points.substr(0, points.rfind("-points")) + "-counts" + points.substr(points.rfind("-points") + 7);
}

std::string ExportCountsCsvText(const ExportDocument& d) {
  std::string text = CsvRow({"candidate", "alignment", "method", "string", "instructions_t", "instructions_x",
                             "branches_t", "branches_x", "note"});
  const auto branches = [](const std::optional<uint64_t>& b) { return b ? std::to_string(*b) : std::string(); };
  for (const RowCounts& c : d.Counts) {
    // Without this row a candidate that could not be counted might be missing from the file. It
    // has the same nine fields as the others, with the reason as its note.
    if (!c.Counted()) text += CsvRow({c.Name, c.AlignmentDigit, c.Method, "", "", "", "", "", c.Reason});
    for (size_t i = 0; i < c.Strings.size(); ++i) {
      const StringCounts& s = c.Strings[i];
      // Strings are numbered from 1, and the candidate's flag is repeated on each of its rows.
      text += CsvRow({c.Name, c.AlignmentDigit, c.Method, std::to_string(i + 1), std::to_string(s.T),
                      std::to_string(s.X), branches(s.BranchesT), branches(s.BranchesX), c.Flag});
    }
  }
  return text;
}

std::vector<std::string> ExportCsvTexts(const ExportDocument& d) {
  // Eighteen columns: eight that runRow is given, nine from FailureColumns and the times-best
  // figure. A column added here needs its field at the same position there.
  std::string runs = CsvRow({"candidate", RowKey::Alignment, "run", RunKey::Value, RunKey::Stable,
                             RunKey::StableErrPct, RunKey::Settled, RunKey::NsPerCall, RowKey::Verdict,
                             "failure_test", "failure_string", "failure_length", "failure_positions",
                             "failure_character", "failure_returned", "failure_expected", RowKey::Failure,
                             RowKey::TimesBest});
  std::string points = CsvRow({"candidate", "alignment", "run", "string", "value_point", "stable_point"});
  for (const ExportCandidate& c : d.Candidates) {
    const std::vector<std::string> failure = FailureColumns(c);
    // Takes the eight leading fields and adds what belongs to the candidate as a whole, so
    // verdict, failure and times-best repeat on every run's row and each row can be read alone.
    const auto runRow = [&](const std::vector<std::string>& fields) {
      std::vector<std::string> row = fields;
      row.insert(row.end(), failure.begin(), failure.end());
      row.push_back(CsvOptional(d.TimesBestOf(c.Name)));
      runs += CsvRow(row);
    };
    // A candidate that was validated but never timed still gets its verdict into the file this
    // way; the run number and the five figures stay empty.
    if (c.Runs.empty()) runRow({c.Name, c.AlignmentDigit, "", "", "", "", "", ""});
    for (size_t r = 0; r < c.Runs.size(); ++r) {
      const ExportRun& run = c.Runs[r];
      const std::string number = std::to_string(r + 1);
      runRow({c.Name, c.AlignmentDigit, number, CsvOptional(run.Value), CsvOptional(run.Stable),
              CsvOptional(run.StableErrorPercent), run.Settled ? (*run.Settled ? "true" : "false") : "",
              CsvOptional(run.NsPerCall)});
      // The two lists can differ in length, for instance when only one figure was measured. The
      // longer one sets the number of rows: 255 value points and no stable points give 255 rows
      // with the last field empty.
      const size_t strings = std::max(run.ValuePoints.size(), run.StablePoints.size());
      for (size_t i = 0; i < strings; ++i)
        points += CsvRow({c.Name, c.AlignmentDigit, number, std::to_string(i + 1),
                          i < run.ValuePoints.size() ? Number(run.ValuePoints[i]) : "",
                          i < run.StablePoints.size() ? Number(run.StablePoints[i]) : ""});
    }
  }
  const EnvironmentRecord& e = d.Environment;
  std::string environment = CsvRow({"key", "value"});
  // The keys are the constants the JSON uses, so a value has the same name in both formats.
  const auto add = [&](const std::string& key, const std::string& value) { environment += CsvRow({key, value}); };
  add(DocumentKey::Command, d.Command);
  add(DocumentKey::Interrupted, d.Interrupted ? "true" : "false");
  add(DocumentKey::ToolVersion, d.ToolVersion);
  add(MachineKey::Cpu, d.CpuText);
  add(DocumentKey::Target, d.TargetTag);
  add(DocumentKey::Machine, d.MachineLine);
  add(MachineKey::MeasuredClockMhz, CsvOptional(d.MeasuredClockMHz));
  add(MachineKey::ProcessorsAllowed, Join(e.AllowedProcessors, " "));
  add(MachineKey::ProcessorUsed, e.ProcessorUsed >= 0 ? std::to_string(e.ProcessorUsed) : "");
  add(MachineKey::NiceBefore, CsvOptional(e.NiceBefore));
  add(MachineKey::NiceAsked, CsvOptional(e.NiceAsked));
  add(MachineKey::NiceObtained, CsvOptional(e.NiceObtained));
  add(MachineKey::PriorityRaised, e.PriorityRaised ? "true" : "false");
  add(MachineKey::StealSeconds, CsvOptional(e.StealSeconds));
  add(MachineKey::Kernel, e.Kernel);
  add(MachineKey::Distribution, e.Distribution);
  // Unlike the rows above, which are written even when their value is empty, this one appears only
  // when a count method was given.
  if (!d.CountMethod.empty()) add(DocumentKey::CountMethod, d.CountMethod);
  // The comparison's fields, named as in JSON after "compare_".
  const auto Compare = [](const char* key) { return std::string("compare_") + key; };
  if (d.Comparison) {
    add(Compare(ComparisonKey::A), d.Comparison->A);
    add(Compare(ComparisonKey::B), d.Comparison->B);
    add(Compare(ComparisonKey::Rounds), std::to_string(d.Comparison->Rounds));
    add(Compare(ComparisonKey::Ratio), Number(d.Comparison->Ratio));
    add(Compare(ComparisonKey::CiLow), Number(d.Comparison->CiLow));
    add(Compare(ComparisonKey::CiHigh), Number(d.Comparison->CiHigh));
    add(Compare(ComparisonKey::Verdict), d.Comparison->Verdict);
  }
  for (size_t i = 0; i < d.Lines.size(); ++i) add("line " + std::to_string(i + 1), d.Lines[i]);
  // The same order as the paths in ExportCsvPaths; swapping two would put the texts into each
  // other's files.
  return {runs, points, environment};
}

void WriteExportJson(const ExportDocument& document, const std::string& path) {
  // The whole text exists before the file is touched, so an exception while building it leaves an
  // existing file as it was.
  ReplaceFileWhole(path, ExportJsonText(document));
}

void WriteExportCsv(const ExportDocument& document, const std::string& path) {
  const std::vector<std::string> paths = ExportCsvPaths(path);
  // All three texts are ready before the first file is written.
  const std::vector<std::string> texts = ExportCsvTexts(document);
  // Each file is replaced on its own. If one raises an error, those before it already have their
  // new text and those after it are not reached.
  for (size_t i = 0; i < paths.size(); ++i) ReplaceFileWhole(paths[i], texts[i]);
  // The counts file is written only for a document that has counts, and only after the other three
  // have succeeded.
  if (!document.Counts.empty()) ReplaceFileWhole(ExportCountsCsvPath(path), ExportCountsCsvText(document));
}
