// Reading report files and exports for the standings, as streams (never the
// whole file in memory): the blocks of a report file line by line through
// the report files' own readers of header and result lines, and an export
// walked once by the JSON reader, keeping only the fields the standings use.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/FileIdentity.h"
#include "platform/PathSeparators.h"
#include "report/ExportKeys.h"
#include "report/JsonText.h"
#include "report/JsonReader.h"
#include "report/TextStream.h"
#include "report/ReportFiles.h"
#include "report/ReportLine.h"
#include "standings/Standings.h"
#include "sysinfo/ProcessorIdentification.h"

namespace {

// Longer lines are no report lines (the longest header is some hundred
// bytes); their bytes are passed over, not kept.
constexpr size_t MaxLineBytes = 8192;

// Each byte is xored in before the multiplication, so the order of the bytes counts. The closing
// newline step marks where a text ends: "ab" then "c" gives another hash than "a" then "bc".
// Report blocks and the line list of an export go through this same function from the same start,
// which lets UniqueInputs recognise a block and an export of it as one.
uint64_t HashBytes(uint64_t hash, const std::string& text) {
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  return (hash ^ '\n') * 1099511628211ull;
}
constexpr uint64_t HashStart = 14695981039346656037ull;

std::string ErrorText(int error) { return std::strerror(error); }

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The version of a block's first header line, and its run word.
bool ReadBlockHeader(const std::string& line, std::string& runWord, std::string& version) {
  const std::optional<ReportHeader1> header = ReadReportHeaderLine1(line);
  if (!header) return false;
  runWord = header->RunWord;
  version = header->VersionText;
  return true;
}

// Where the measured clock stands in a processor text: ", 2992.5 MHz" (the
// decimal separator of the machine's locale).
bool FindClock(const std::string& cpu, size_t& from, size_t& to) {
  // Walks backwards from " MHz" over digits, at most one separator and more digits, then asks for
  // ", " in front. In "X, 2992.5 MHz" the walk passes 5, the full stop and 2992, so `from` lands
  // on the comma and `to` just behind the z. A hit without that shape, such as a clock inside a
  // brand name, moves the search on to the next " MHz".
  for (size_t at = cpu.find(" MHz"); at != std::string::npos; at = cpu.find(" MHz", at + 1)) {
    size_t k = at;
    if (k < 2 || !std::isdigit(static_cast<unsigned char>(cpu[k - 1]))) continue;
    while (k > 0 && std::isdigit(static_cast<unsigned char>(cpu[k - 1]))) --k;
    // Works for a clock without decimals too: in ", 3000 MHz" the first loop has already reached
    // the blank, which is no separator, and k stays where it is.
    if (k > 0 && (cpu[k - 1] == '.' || cpu[k - 1] == ',')) --k;
    while (k > 0 && std::isdigit(static_cast<unsigned char>(cpu[k - 1]))) --k;
    if (k >= 2 && cpu.compare(k - 2, 2, ", ") == 0) {
      from = k - 2;
      to = at + 4;
      return true;
    }
  }
  return false;
}

// The machine a second header line describes: the line without the
// measured clock, the processor's identification, and the flags of the
// feature text without its vendor word.
bool ReadMachineHeader(const std::string& line, std::string& withoutClock, std::string& identification,
                       std::string& features) {
  const std::optional<ReportHeader2> header = ReadReportHeaderLine2(line);
  if (!header) return false;
  // The features start behind the first blank: "Vendor a b" gives "a b". A text of a single word
  // has no flags and gives an empty string.
  const size_t blank = header->Features.find(' ');
  features = blank == std::string::npos ? std::string() : header->Features.substr(blank + 1);
  size_t from = 0, to = 0;
  if (FindClock(header->Cpu, from, to)) {
    identification = header->Cpu.substr(0, from);
    // `from` and `to` count from the start of the processor text, so CpuAt moves them to places in
    // the whole line. With CpuAt 20, from 30 and to 42 the line loses its bytes 50 to 61. The
    // clock is measured and may differ from one report to the next; left in, it would make one
    // machine look like several, as this text becomes part of the machine's key.
    withoutClock = line.substr(0, header->CpuAt + from) + line.substr(header->CpuAt + to);
  } else {
    identification = header->Cpu;
    withoutClock = line;
  }
  return true;
}

// A benchmark value as this tool writes it: a whole number, or its exponent
// form for very large ones; a '.' only, whatever the locale. Out of range
// (std::errc::result_out_of_range) is no number either.
bool ParseValue(const std::string& text, double& value) {
  if (text.empty()) return false;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars stops at the first character it cannot use, so the test of `end` rejects "12,5" and
  // "12 ns" instead of taking the 12. It also reads "inf" and "nan" as values, which is why the
  // result must be finite as well.
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
  return error == std::errc() && end == last && std::isfinite(value);
}

// Both limits belong to the range. The bounds for a run's points differ: ReadPoints lets them go
// down to 0.
bool WithinBounds(double figure) { return std::isfinite(figure) && figure >= LeastFigure && figure <= LargestFigure; }

// "1e+62" and the like: the number as read, shortest form, checked.
std::string ReadNumberText(double value) {
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::string("?");
}

std::string OutOfBounds(double figure) {
  return ReadNumberText(figure) + " lies outside " + ReadNumberText(LeastFigure) + " to " + ReadNumberText(LargestFigure);
}

// For quoting foreign text inside a note: control bytes become '?', and a text of more than 60
// bytes is cut there and gets "...". The cut counts bytes, not characters.
std::string Shown(const std::string& text) {
  std::string out;
  for (unsigned char c : text.substr(0, 60)) out += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
  return text.size() > 60 ? out + "..." : out;
}

// The code point of the well-formed UTF-8 sequence at text[i] (Utf8SequenceLength).
unsigned Utf8CodePoint(const std::string& text, size_t i, size_t length) {
  // The mask keeps the payload bits of the lead byte: 0x1F for a length of 2, 0x0F for 3 and 0x07
  // for 4. The bytes C2 9B give 2, then (2 << 6) | 0x1B, which is 0x9B. A length of 1 does not fit
  // this mask; TerminalSafeText deals with ASCII before it comes here.
  unsigned code = static_cast<unsigned char>(text[i]) & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  return code;
}

// Edit distance, for the nearest name a misspelt part should have been.
size_t Distance(const std::string& a, const std::string& b) {
  // One row of the edit table is enough: before a cell is overwritten it holds the value of the
  // row above, and `diagonal` saves the one above and to the left for the next column. Case is
  // ignored, so "benchmark" is at distance 0 from "Benchmark", while "Benchmrk" is at distance 1.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) == std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// The strict comparison lets the first of several equally near choices win, so the order of
// `choices` decides ties. The starting distance is the largest size_t, so a first choice is taken
// however far off it is; an empty list gives an empty string. A caller that wants a limit has to
// test the distance itself.
std::string Nearest(const std::string& word, const std::vector<std::string>& choices) {
  std::string best;
  size_t distance = std::string::npos;
  for (const std::string& choice : choices)
    if (const size_t d = Distance(word, choice); d < distance) distance = d, best = choice;
  return best;
}

// A figure is empty when the export has null for it, lacks it, or holds one out of bounds.
// HasPoints says that the file has points for the run, even where the two lists stay empty because
// they were not asked for or were dropped.
struct ExportRunRead {
  std::optional<double> Value, Stable;
  std::vector<double> ValuePoints, StablePoints;
  bool HasPoints = false;  // kept or not
};

// What the standings take from an export. `points` gets every run's points
// when given; without it the points are read and dropped.
struct ExportRead {
  std::string Command, Version, Cpu;
  std::string Target, MachineLine;  // empty in exports of older versions
  // Set when the member is met in the expected form: the environment as an object, the candidates
  // as an array. ReadExportFile takes a document without all three for JSON of some other origin.
  bool HasCommand = false, HasEnvironment = false, HasCandidates = false;
  std::vector<std::pair<long long, std::string>> Unused;  // line and what of every number left out
  uint64_t Hash = HashStart;  // of the lines, as of a block's report lines
  int Lines = 0;
  std::vector<std::pair<std::string, std::vector<ExportRunRead>>> Candidates;
  std::vector<std::string> Failed;  // failed validation, or wrong results on the benchmark strings
  bool HasPoints = false;
  std::vector<std::pair<std::string, double>> Counts;  // instructions per call, where counted
};

// Limits of an export's lists, far above what the tool writes (a --bench of
// every row of several loaded files, a few hundred runs): a list beyond them
// is no export of this tool, and it would only take memory.
constexpr size_t MaxExportCandidates = 10000;
constexpr size_t MaxRunsPerCandidate = 10000;

// A run's points: at most 255, each finite and from 0 to LargestFigure. A
// point outside drops the run's points (`keep` emptied, noted in `unused`).
// Without `keep` the points are only checked, most without converting them.
void ReadPoints(JsonReader& json, std::vector<double>* keep, bool& any,
                std::vector<std::pair<long long, std::string>>& unused) {
  size_t count = 0;
  bool dropped = false;
  json.Array([&] {
    any = true;
    if (++count > MaxPointsPerRun) json.Fail("a run with more than " + std::to_string(MaxPointsPerRun) + " points");
    // The quick way for a first reading that needs no points. A number that SkipPlainNumber does
    // not settle falls through to the full conversion and the range check below.
    if (!keep && json.SkipPlainNumber()) return;
    const long long line = json.Line();
    const double point = json.Number();
    // After a point out of range the rest of the list is still read, since the reader has to get
    // to the end of the array. Those points are neither kept nor noted, so one list gives at most
    // one note.
    if (dropped) return;
    if (point < 0 || point > LargestFigure) {
      dropped = true;
      unused.push_back({line, "a point of " + ReadNumberText(point) + " lies outside 0 to " +
                                  ReadNumberText(LargestFigure) + "; the run's points are left out"});
      return;
    }
    if (keep) keep->push_back(point);
  });
  // Points kept before the bad one go too: a curve with a gap would shift the later points to
  // wrong places on the string.
  if (dropped && keep) keep->clear();
}

// A figure of a run: within bounds, or left out with its line noted.
std::optional<double> ReadFigure(JsonReader& json, const char* field, const std::string& name,
                                 std::vector<std::pair<long long, std::string>>& unused) {
  json.Peek();
  // The line is taken before the number is read, so that the note names the place where the figure
  // begins.
  const long long line = json.Line();
  const std::optional<double> figure = json.NumberOrNull();
  // A null passes through without a note, as it is a regular way to say that there is no figure.
  // One out of bounds comes back empty as well, but leaves a note with its line; ReadExportFile
  // passes these notes on once it has accepted the export.
  if (!figure || WithinBounds(*figure)) return figure;
  unused.push_back({line, std::string("the ") + field + " " + OutOfBounds(*figure) + " of " + Shown(name) + ", left out"});
  return std::nullopt;
}

// Reads the export; unknown members of any object are passed over, so that
// later versions with more fields still read.
// With `wanted`, points are kept only for the candidates it names (when the
// name comes before the runs, as this tool writes it).
void ReadExport(JsonReader& json, ExportRead& out, bool keepPoints,
                const std::vector<std::string>* wanted = nullptr) {
  // The members may come in any order, which is why HasCommand and its like are judged after the
  // whole document. Where a test peeks at the next character, a value of another type, such as
  // null for the target, falls through to the last branch and is passed over instead of ending the
  // reading.
  json.Object([&](const std::string& key) {
    if (key == DocumentKey::Command) {
      out.Command = json.String();
      out.HasCommand = true;
    } else if (key == DocumentKey::ToolVersion) {
      out.Version = json.String();
    } else if (key == DocumentKey::Target && json.Peek() == '"') {
      out.Target = json.String();
    } else if (key == DocumentKey::Machine && json.Peek() == '"') {
      out.MachineLine = json.String();
    } else if (key == DocumentKey::Environment && json.Peek() == '{') {
      out.HasEnvironment = true;
      json.Object([&](const std::string& field) {
        if (field == MachineKey::Cpu && json.Peek() == '"') out.Cpu = json.String();
        else json.Skip();
      });
    } else if (key == DocumentKey::Lines && json.Peek() == '[') {
      json.Array([&] {
        out.Hash = HashBytes(out.Hash, json.String());
        ++out.Lines;
      });
    } else if (key == DocumentKey::Candidates && json.Peek() == '[') {
      out.HasCandidates = true;
      json.Array([&] {
        if (out.Candidates.size() >= MaxExportCandidates)
          json.Fail("more than " + std::to_string(MaxExportCandidates) + " candidates");
        std::string name;
        std::vector<ExportRunRead> runs;
        bool failed = false;
        json.Object([&](const std::string& field) {
          if (field == RowKey::Name) {
            name = json.String();
          } else if (field == RowKey::Verdict && json.Peek() == '"') {
            failed = failed || json.String() == "Failed";
          } else if (field == RowKey::Failure && json.Peek() == '{') {
            failed = true;
            json.Skip();
          } else if (field == RowKey::Counts && json.Peek() == '{') {
            json.Object([&](const std::string& item) {
              if (item != CountsKey::InstrPerCall) return json.Skip();
              const std::optional<double> count = json.NumberOrNull();
              // Null, zero and negative counts are left out, so a count that gets into the list
              // can be divided by.
              if (count && std::isfinite(*count) && *count > 0) out.Counts.emplace_back(name, *count);
            });
          } else if (field == RowKey::Runs) {
            // An empty name here means that the runs came before the name. Their points are then
            // kept to be on the safe side, and FillCurves drops those of candidates it does not
            // show. ReadExportFile asks for no points at all, so `keep` is false throughout its
            // reading.
            const bool keep = keepPoints && (!wanted || name.empty() ||
                                             std::find(wanted->begin(), wanted->end(), name) != wanted->end());
            json.Array([&] {
              if (runs.size() >= MaxRunsPerCandidate)
                json.Fail("more than " + std::to_string(MaxRunsPerCandidate) + " runs of one candidate");
              ExportRunRead run;
              json.Object([&](const std::string& item) {
                if (item == RunKey::Value) run.Value = ReadFigure(json, "value", name, out.Unused);
                else if (item == RunKey::Stable) run.Stable = ReadFigure(json, "steadier figure", name, out.Unused);
                else if (item == RunKey::ValuePoints)
                  ReadPoints(json, keep ? &run.ValuePoints : nullptr, run.HasPoints, out.Unused);
                else if (item == RunKey::StablePoints)
                  ReadPoints(json, keep ? &run.StablePoints : nullptr, run.HasPoints, out.Unused);
                else json.Skip();
              });
              out.HasPoints = out.HasPoints || run.HasPoints;
              runs.push_back(std::move(run));
            });
          } else {
            json.Skip();
          }
        });
        // Tested after the object is complete, because the name may be its last member. An export
        // with a nameless candidate is given up as a whole.
        if (name.empty()) json.Fail("a candidate without a name");
        // Copies the name, and has to come before the next line, which moves it away.
        if (failed) out.Failed.push_back(name);
        out.Candidates.emplace_back(std::move(name), std::move(runs));
      });
    } else {
      json.Skip();
    }
  });
  json.End();
}

// Opens a file for reading, large files included; -1 with errno on failure.
int OpenForReading(const std::string& path) {
  // O_NONBLOCK makes the opening of a named pipe return at once instead of waiting for a writer.
  // AddFile looks at the path first, but the path can name something else by the time it is
  // opened, and FillCurves opens its files without looking.
  return ::open(path.c_str(), O_RDONLY | O_LARGEFILE | O_CLOEXEC | O_NONBLOCK);
}

// Closes the descriptor on all ways out of the scope. Declare it before the streams that read from
// the descriptor, so that they are destroyed first, and do not copy it: each copy would close the
// same number.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

namespace {

// The kinds offered by NearestReportFileName. TargetTagOfFileName compares with the same three
// words written out, so a new kind has to be added in both places.
const char* const ReportKinds[] = {"Benchmark", "Validation", "Results"};

bool IsVersionText(const std::string& version) {
  int dots = 0;
  for (char c : version) {
    if (c == '.') ++dots;
    else if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  // The count of full stops comes first and shields front() and back() from an empty text. "5.2.0"
  // passes; ".5.2" and "5..0" have two full stops as well, but a number is missing, and the later
  // tests turn them away.
  return dots == 2 && version.front() != '.' && version.back() != '.' && version.find("..") == std::string::npos;
}

// Every target tag a name could carry, for the nearest one: the processor
// designs by name, the blended targets as target_vendor_F?_M?.
std::vector<std::string> TagShapes() {
  std::vector<std::string> shapes;
  for (int t = 0; t < TargetCount; ++t) {
    // Targets up to and including TargetBlendedSSE2 carry vendor, family and model in their tags,
    // the later ones are a bare name. IsTargetTag draws the same line, and both depend on the
    // order of the target numbers.
    if (t > TargetBlendedSSE2) {
      shapes.push_back(TargetNames[t]);
      continue;
    }
    for (int v = 0; v < VendorCount; ++v) shapes.push_back(std::string(TargetNames[t]) + "_" + VendorNames[v] + "_F6_M15");
  }
  return shapes;
}

}  // namespace

// The whole tag has to match, case included. For a blended target the text behind "_F" is split at
// "_M": "6_M15" gives "6" and "15", each of which must be one to three decimal digits. A stem that
// does not fit just moves on to the next vendor or target.
bool IsTargetTag(const std::string& tag) {
  for (int t = 0; t < TargetCount; ++t) {
    const std::string target = TargetNames[t];
    if (t > TargetBlendedSSE2) {
      if (tag == target) return true;
      continue;
    }
    // <target>_<vendor>_F<family>_M<model>
    for (int v = 0; v < VendorCount; ++v) {
      const std::string stem = target + "_" + VendorNames[v] + "_F";
      if (!StartsWith(tag, stem.c_str())) continue;
      const std::string rest = tag.substr(stem.size());
      const size_t m = rest.find("_M");
      const auto digits = [](const std::string& s) {
        return !s.empty() && s.size() <= 3 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
      };
      if (m != std::string::npos && digits(rest.substr(0, m)) && digits(rest.substr(m + 2))) return true;
    }
  }
  return false;
}

// Returns the tag, or an empty string for a name that does not fit completely; `kind` is written
// on success and otherwise left as it was. Folders in front of the name are ignored.
std::string TargetTagOfFileName(const std::string& fileName, std::string* kind) {
  const size_t slash = fileName.find_last_of(PathSeparators);
  const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  // 12 is the length of "CharPos_" and ".txt" together. The size test keeps the subtraction in the
  // next statement from going below zero.
  if (!StartsWith(name, "CharPos_") || name.size() < 12 || name.compare(name.size() - 4, 4, ".txt") != 0) return {};
  const std::string middle = name.substr(8, name.size() - 12);  // <version>_<kind>_<tag>
  const size_t first = middle.find('_');
  if (first == std::string::npos || !IsVersionText(middle.substr(0, first))) return {};
  // The tag may contain underscores of its own, so the first two separate the parts and the rest
  // belongs to the tag. In "5.2.0_Benchmark_a_b" they stand at 5 and 15, the word is the 9
  // characters from 6 on, and the tag is "a_b".
  const size_t second = middle.find('_', first + 1);
  if (second == std::string::npos) return {};
  const std::string word = middle.substr(first + 1, second - first - 1);
  if (word != "Benchmark" && word != "Validation" && word != "Results") return {};
  const std::string tag = middle.substr(second + 1);
  if (!IsTargetTag(tag)) return {};
  if (kind) *kind = word;
  return tag;
}

// Returns an explanation with a suggested name, or an empty string in two cases: the name is
// already right, or it does not look enough like a report file to guess. The caller words its note
// by that difference.
std::string NearestReportFileName(const std::string& fileName) {
  const size_t slash = fileName.find_last_of(PathSeparators);
  const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  if (!TargetTagOfFileName(name).empty()) return {};
  // Looks like one: "charpos" at its start in any case, and a kind word
  // among its parts (or near one).
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.rfind("charpos", 0) != 0) return {};
  std::string stem = name;
  std::string extension;
  // A last full stop followed by a digit belongs to the version, not to an extension: in a name
  // that ends in "5.2.0" nothing is cut off. A full stop at the very end of the name counts as an
  // extension.
  if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 7 &&
                                                 !std::isdigit(static_cast<unsigned char>(name[dot + 1]))) {
    stem = name.substr(0, dot);
    extension = name.substr(dot);
  }
  // The parts between separators: CharPos, version, kind, tag...
  std::vector<std::string> parts;
  // Splits at each separator, so two in a row give an empty part between them. The loop ends after
  // the part that has no separator behind it.
  for (size_t from = 0;;) {
    const size_t at = stem.find_first_of("_- ", from);
    parts.push_back(stem.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  if (parts.size() < 4) return {};
  const std::vector<std::string> kinds(std::begin(ReportKinds), std::end(ReportKinds));
  const std::string kind = Nearest(parts[2], kinds);
  // Nearest always finds something; more than three edits away, the word is taken for something
  // else and no name is suggested.
  if (Distance(parts[2], kind) > 3) return {};
  std::string tag = parts[3];
  for (size_t k = 4; k < parts.size(); ++k) tag += "_" + parts[k];
  // The tag as it was typed. `tag` joins the parts with underscores, one character for each
  // one-character separator, so it is exactly as long as the end of the stem it came from. With
  // "a-b" in the name, `tag` is "a_b" and `wrongTag` is "a-b", and the message quotes the latter.
  const std::string wrongTag = stem.substr(stem.size() - std::min(stem.size(), tag.size()));
  const std::string version = IsVersionText(parts[1]) ? parts[1] : "5.2.0";
  const std::string nearestTag = IsTargetTag(tag) ? tag : Nearest(tag, TagShapes());
  const std::string nearest = "CharPos_" + version + "_" + kind + "_" + nearestTag + ".txt";
  std::string what;
  // Names the first thing that is wrong, from left to right. When the last branch is reached, all
  // parts and the extension are right, which leaves the separators between them.
  if (parts[0] != "CharPos") what = "its start '" + parts[0] + "' is not CharPos";
  else if (!IsVersionText(parts[1])) what = "'" + parts[1] + "' is no version (three numbers and two full stops)";
  else if (parts[2] != kind) what = "'" + parts[2] + "' is not " + kind;
  else if (!IsTargetTag(wrongTag)) what = "'" + wrongTag + "' is no target tag this tool writes";
  else if (extension != ".txt") what = "it does not end in .txt";
  else what = "its separators are not single underscores";
  return what + "; the nearest report file name is " + nearest;
}

namespace {

// The signature part "GenuineIntel, type 0, family 6, model D, stepping 8".
std::string SignaturePart(const std::string& identification) {
  // Searches from the end because a brand name may hold brackets of its own. The length leaves out
  // the two characters of " (" and the closing bracket: "X (ab)" has 6 characters with `open` at
  // 1, which gives 6 - 1 - 3 = 2, "ab". Without a bracket at the end the whole text is returned.
  const size_t open = identification.rfind(" (");
  if (open != std::string::npos && identification.back() == ')')
    return identification.substr(open + 2, identification.size() - open - 3);
  return identification;
}

}  // namespace

// The counterpart of SignaturePart: what stands before the last bracket. A text that begins with
// the bracket would leave an empty name and is returned whole.
std::string ProcessorName(const std::string& identification) {
  const size_t open = identification.rfind(" (");
  if (open != std::string::npos && open > 0 && identification.back() == ')') return identification.substr(0, open);
  return identification.empty() ? std::string("unknown processor") : identification;
}

std::string ProcessorVendor(const std::string& identification) {
  const std::string signature = SignaturePart(identification);
  const std::string vendor = signature.substr(0, signature.find(','));
  // Without a signature the text up to its first comma is the processor's name, which is no
  // vendor; the limit of 16 characters turns such long texts into "unknown vendor".
  return vendor.empty() || vendor.size() > 16 ? std::string("unknown vendor") : vendor;
}

std::string ProcessorFamily(const std::string& identification) {
  const std::string signature = SignaturePart(identification);
  const size_t at = signature.find(", family ");
  if (at == std::string::npos) return "?";
  // 9 is the length of ", family ". In "..., family 6, model D" the result is "6". If no comma
  // follows, the length becomes very large and substr stops at the end of the text.
  const size_t from = at + 9;
  return signature.substr(from, signature.find(',', from) - from);
}

// Makes foreign text fit for a terminal: control bytes, bytes that are no UTF-8 and certain code
// points become visible escapes, and other characters pass unchanged. Note sends its full text
// through here, so callers need not escape file names or quoted values themselves.
std::string TerminalSafeText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const auto hex = [](unsigned value, int digits) {
    std::string h;
    for (int k = digits - 1; k >= 0; --k) h += "0123456789abcdef"[(value >> (4 * k)) & 0xF];
    return h;
  };
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case 0x1B: out += "\\e"; break;
        default: out += "\\x" + hex(c, 2);
      }
      ++i;
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    const size_t length = Utf8SequenceLength(text, i);
    if (length == 0) {
      // Passes over this one byte and not more, so that well-formed text right behind a broken
      // byte is still shown as it is.
      out += "\\x" + hex(c, 2);
      ++i;
      continue;
    }
    const unsigned code = Utf8CodePoint(text, i, length);
    // C1 controls (an 8-bit CSI among them) and the marks that reorder
    // what follows them on the line.
    if ((code >= 0x80 && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069))
      out += "\\u" + hex(code, 4);
    else
      out.append(text, i, length);
    i += length;
  }
  return out;
}

StandingsReader::StandingsReader(NoteSink notes) : notes_(std::move(notes)) {}

// The `skipped` flag is remembered for the whole reader even when nobody takes the notes. Pass
// true where input that should have counted was left out, false for mere information.
void StandingsReader::Note(const std::string& where, const std::string& what, bool skipped) {
  if (skipped) skipped_ = true;
  // File names and texts come from other people: escaped, whatever they hold.
  if (notes_) notes_({TerminalSafeText(where + ": " + what), skipped});
}

// Gives the index of the machine with this key. The size before the insertion becomes the new
// index, so machineIndex_ and machines_ have to grow together. For a known key the stored
// description stays as it was first read, and only the file is added, once. Inputs keep these
// indexes, so machines_ must not be reordered or shortened.
int StandingsReader::MachineOf(const Machine& machine, const std::string& file) {
  const auto [it, added] = machineIndex_.emplace(machine.Key, static_cast<int>(machines_.size()));
  if (added) machines_.push_back(machine);
  std::vector<std::string>& files = machines_[it->second].Files;
  if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
  return it->second;
}

// Names are told apart exactly, case included, and numbered in the order they are met. The figures
// of all inputs refer to these numbers.
int StandingsReader::CandidateOf(const std::string& name) {
  const auto [it, added] = candidateIndex_.emplace(name, static_cast<int>(candidates_.size()));
  if (added) candidates_.push_back(name);
  return it->second;
}

// Returns false when `folder` itself cannot be opened, which has then been noted. The result for
// folders below it is not needed: they note their own failure, and the others are searched all the
// same.
bool StandingsReader::ListFiles(const std::string& folder, std::vector<std::string>& files) {
  // Folder by folder, so that one that cannot be read is named and the
  // others are still searched. Links to folders are not followed (they could
  // lead in circles); links to files are.
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) {
    Note(folder, "cannot be read (" + error.message() + "), skipped", true);
    return false;
  }
  std::vector<std::string> folders;
  // The form of increment with an error code does not throw. On an error the search of this folder
  // ends, and the files found so far are still used.
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    std::error_code typeError;
    const fs::file_status link = it->symlink_status(typeError);
    if (link.type() == fs::file_type::directory) folders.push_back(it->path().string());
    else if (it->is_regular_file(typeError)) files.push_back(it->path().string());
  }
  if (error) Note(folder, "could not be searched to the end (" + error.message() + ")", true);
  // The order in which a directory lists its entries is not fixed; sorting keeps the notes about
  // folders the same from run to run. AddPath sorts the collected files for the same reason, and
  // there the order also decides which of two copies is kept.
  std::sort(folders.begin(), folders.end());
  for (const std::string& sub : folders) ListFiles(sub, files);
  return true;
}

void StandingsReader::AddPath(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  // A missing path also sets `error`, so it is let through here and gets its own wording below.
  if (error && status.type() != fs::file_type::not_found) {
    Note(path, "cannot be read (" + error.message() + "), skipped", true);
    return;
  }
  if (status.type() == fs::file_type::not_found) {
    Note(path, "no such file or folder, skipped", true);
    return;
  }
  if (status.type() != fs::file_type::directory) {
    AddFile(path);
    return;
  }
  std::vector<std::string> files;
  if (!ListFiles(path, files)) return;
  std::sort(files.begin(), files.end());
  // Comparing the counter before and after tells whether the folder held anything of use. AddFile
  // also raises it for a file met before, so a folder whose files were already named singly is not
  // reported as one without reports.
  const int before = resultFiles_;
  for (const std::string& file : files) AddFile(file);
  if (files.empty())
    Note(path, "a folder without report files or exports (no files in it), skipped", true);
  else if (resultFiles_ == before)
    Note(path, "a folder without report files or exports", true);
}

// Marks the file as seen with `false`, which makes AddFile pass over it silently and without
// counting it. This has to happen before the file is added: emplace leaves an existing entry
// alone. A path without an identity excludes nothing.
void StandingsReader::Exclude(const std::string& path) {
  const std::string identity = FileIdentityOfPath(path);
  if (!identity.empty()) seenFiles_.emplace(identity, false);
}

void StandingsReader::AddFile(const std::string& path) {
  // Looked at before it is opened: opening a named pipe would wait for a
  // writer.
  struct stat64 before {};
  if (::stat64(path.c_str(), &before) != 0) {
    Note(path, errno == ENOENT ? "no such file or folder, skipped" : "cannot be read (" + ErrorText(errno) + "), skipped",
         true);
    return;
  }
  if (!S_ISREG(before.st_mode)) {
    Note(path, S_ISDIR(before.st_mode) ? "a folder where a file was expected, skipped" : "no regular file, skipped", true);
    return;
  }
  const int fd = OpenForReading(path);
  if (fd < 0) {
    Note(path, "cannot be read (" + ErrorText(errno) + "), skipped", true);
    return;
  }
  FdCloser closer{fd};
  // Asked again of the open descriptor, because the path may have come to name something else
  // since the first look. From here on the answers hold for the file that is actually read.
  struct stat64 info {};
  if (::fstat64(fd, &info) != 0) {
    Note(path, "cannot be read (" + ErrorText(errno) + "), skipped", true);
    return;
  }
  if (!S_ISREG(info.st_mode)) {
    Note(path, "no regular file, skipped", true);
    return;
  }
  // The same file named twice, or reached through two paths, counts once;
  // copies of it are caught block by block.
  const std::string identity = FileIdentityOf(fd);
  // Without an identity the path takes its place, which still catches the same path named twice.
  // The stored value tells the files that were read (true) from the excluded ones (false).
  const auto [seen, added] = seenFiles_.emplace(identity.empty() ? path : identity, true);
  if (!added) {
    if (seen->second) ++resultFiles_;
    return;
  }
  ++filesRead_;
  bytesRead_ += static_cast<unsigned long long>(info.st_size);
  // The destructor reports progress on all the returns below, after the file has been dealt with,
  // so files that turn out empty or foreign move the progress on as well. The two counters are
  // raised before it and include the current file.
  struct Progress {
    StandingsReader& reader;
    ~Progress() {
      if (reader.OnFileRead) reader.OnFileRead(reader.filesRead_, reader.bytesRead_);
    }
  } progress{*this};
  // The first byte tells a report file ('[' of the first header) from an
  // export ('{'); anything else is neither.
  char head[4096];
  ssize_t got;
  // pread leaves the file position alone, so the readers called below start at the first byte
  // although the head has already been looked at. A read interrupted by a signal is repeated.
  do got = ::pread(fd, head, sizeof head, 0);
  while (got < 0 && errno == EINTR);
  if (got < 0) {
    Note(path, "cannot be read (" + ErrorText(errno) + "), skipped", true);
    return;
  }
  size_t first = 0;
  while (first < static_cast<size_t>(got) && std::strchr(" \t\r\n", head[first])) ++first;
  if (got == 0 || first == static_cast<size_t>(got)) {
    Note(path, "an empty file, skipped", true);
    return;
  }
  // Counted before the content is read: a report file or export that proves broken gets its own
  // note, and its folder should not be called one without report files on top of that.
  if (head[first] == '[' || head[first] == '{') ++resultFiles_;
  if (head[first] == '[') return ReadReportFile(path, fd);
  if (head[first] == '{') return ReadExportFile(path, fd);
  const bool binary = std::any_of(head, head + got, [](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u == 0 || (u < 0x20 && u != '\t' && u != '\r' && u != '\n' && u != '\f');
  });
  const std::string firstLine(head + first, std::find_if(head + first, head + got, [](char c) {
                                                return c == '\r' || c == '\n';
                                              }));
  // Two tabs in the first line are the shape of a report line: name, alignment, value. Such text
  // has figures but no header to tell the machine.
  const bool paneLines = std::count(firstLine.begin(), firstLine.end(), '\t') == 2;
  Note(path, binary      ? "a binary file, neither a report file nor an export, skipped"
             : paneLines ? "report lines without block headers (a saved pane?): no machine to count them for, skipped"
                         : "neither a report file nor an export of charpos, skipped",
       true);
}

// Between waits for a first header line, Header2 for the machine line behind it, Lines takes
// results up to an empty line, and SkipBlock passes over a block whose machine line was unusable.
// A block enters inputs_ through finishBlock, never line by line, so one that is cut off leaves no
// figures behind.
void StandingsReader::ReadReportFile(const std::string& path, int fd) {
  ByteStream in(fd);
  const std::string target = TargetTagOfFileName(path);
  bool placeNoted = false;
  // More report lines than a block of every row of several loaded files
  // could hold are no block of this tool.
  constexpr long long MaxLinesPerBlock = 100000;
  const auto where = [&](long long line) { return path + ":" + std::to_string(line); };

  enum class State { Between, Header2, Lines, SkipBlock } state = State::Between;
  StreamLine line;
  long long number = 0;
  long long blockLine = 0;  // line of the block's first header
  long long linesInBlock = 0;
  bool validationNoted = false, endsNoted = false;
  LineEnd firstEnd = LineEnd::None;
  bool validationBlock = false;
  std::string version;
  Input block;
  long long orphanFrom = 0, orphanTo = 0;
  const auto flushOrphans = [&] {
    if (orphanFrom == 0) return;
    Note(orphanFrom == orphanTo ? where(orphanFrom) : path + ":" + std::to_string(orphanFrom) + "-" + std::to_string(orphanTo),
         "no block header line before this, skipped", true);
    orphanFrom = orphanTo = 0;
  };
  // Stores the block and starts a fresh one. Blocks without a value are noted and dropped,
  // validation blocks are dropped silently since their note came at the header. A missing target
  // tag is told once per file and does not keep the block out.
  const auto finishBlock = [&] {
    if (!validationBlock) {
      if (block.Values.empty()) {
        Note(where(blockLine), "a benchmark block without a usable report line, skipped", true);
      } else {
        if (target.empty() && !placeNoted) {
          placeNoted = true;
          const std::string nearest = NearestReportFileName(path);
          Note(path, (nearest.empty() ? std::string("a report file whose name carries no target tag")
                                      : "named like a report file, but " + nearest) +
                         ": its blocks count for the " + UnknownTarget + ", in no overall score",
               false);
        }
        inputs_.push_back(std::move(block));
      }
    }
    block = Input();
  };

  while (ReadStreamLine(in, line, MaxLineBytes)) {
    ++number;
    if (line.End != LineEnd::None) {
      if (firstEnd == LineEnd::None) firstEnd = line.End;
      if (!endsNoted && line.End != LineEnd::CrLf) {
        endsNoted = true;
        const char* kind = line.End == LineEnd::Lf ? "LF" : "CR";
        Note(where(number), std::string(firstEnd == LineEnd::CrLf ? "mixed line ends: " : "") + kind +
                                " line ends instead of CR LF from here; read all the same",
             false);
      }
    }
    const std::string& text = line.Text;
    const auto badLine = [&](const std::string& why) { Note(where(number), why + ", skipped", true); };
    std::string bad;
    if (line.TooLong)
      bad = "a line of " + std::to_string(line.Bytes) + " bytes" + (line.Control ? " with binary bytes" : "");
    else if (line.Control)
      bad = "a line with binary bytes";

    // A header where a block's lines go: the empty line after the block was
    // lost. The block ends here, so that the next one's lines do not count
    // for its machine.
    std::string runWord;
    if ((state == State::Lines || state == State::SkipBlock) && bad.empty() && ReadBlockHeader(text, runWord, version)) {
      if (state == State::Lines) {
        Note(where(number), "a block header without an empty line before it; the block of line " +
                                std::to_string(blockLine) + " ends here",
             false);
        finishBlock();
      }
      // The switch below then sees the same line again as a first header line and opens the new
      // block with it.
      state = State::Between;
    }

    switch (state) {
      case State::Between: {
        // The text of an overlong line is not kept, so an empty text alone does not prove an empty
        // line. The same pair of tests guards the end of a block in the other states.
        if (text.empty() && !line.TooLong) {
          flushOrphans();
          break;
        }
        if (bad.empty() && ReadBlockHeader(text, runWord, version)) {
          flushOrphans();
          validationBlock = runWord == "validation";
          if (validationBlock && !validationNoted) {
            validationNoted = true;
            Note(where(number), "a validation block; validation results take no part in the standings, skipped", false);
          }
          blockLine = number;
          linesInBlock = 0;
          block = Input();
          block.File = path;
          block.Line = number;
          block.Hash = HashStart;
          state = State::Header2;
          break;
        }
        if (bad.empty() && text.find('\t') != std::string::npos) {
          // Report lines whose header is missing or was not taken.
          if (orphanFrom == 0) orphanFrom = number;
          orphanTo = number;
          break;
        }
        flushOrphans();
        badLine(bad.empty() ? "'" + Shown(text) + "' is no block header line" : bad);
        break;
      }
      case State::Header2: {
        std::string key, identification, features;
        if (!bad.empty() || !ReadMachineHeader(text, key, identification, features)) {
          Note(where(number), "'" + Shown(bad.empty() ? text : bad) +
                                  "' is no second header line (OS and CPU); the block of line " +
                                  std::to_string(blockLine) + " is skipped",
               true);
          // An empty line has already ended the block. After anything else the block's result
          // lines may follow, and SkipBlock swallows them; in Between they would be reported a
          // second time as lines without a header.
          state = text.empty() && bad.empty() ? State::Between : State::SkipBlock;
          break;
        }
        // The insertion succeeds once per version, so a further version is noted at its first
        // block and not again. The other version named is the first in the map that is not this
        // one; with at least two entries there is always such a one.
        if (!validationBlock && versions_.emplace(version, true).second && versions_.size() > 1) {
          const std::string other = versions_.begin()->first != version ? versions_.begin()->first
                                                                          : std::next(versions_.begin())->first;
          Note(where(blockLine), "a block of tool version " + version + " beside blocks of " + other +
                                     ": its machine is kept apart from theirs",
               false);
        }
        Machine machine;
        machine.Version = version;
        machine.Target = target;
        // Line breaks separate the fields, and as no field taken from a line can hold one,
        // different machines cannot run together into the same key. ReadExportFile builds the same
        // key from an export's machine line; change both together, or an export no longer joins
        // the blocks of its machine.
        machine.Key = "report\n" + version + "\n" + target + "\n" + key;
        machine.Header = text;
        machine.CpuIdentification = identification;
        machine.Features = features;
        machine.Placed = !target.empty();
        // Validation blocks register no machine, as they bring no figures for it.
        if (!validationBlock) block.Machine = MachineOf(machine, path);
        state = State::Lines;
        break;
      }
      case State::Lines: {
        if (text.empty() && !line.TooLong) {
          finishBlock();
          state = State::Between;
          break;
        }
        ++linesInBlock;
        if (validationBlock) break;
        if (linesInBlock > MaxLinesPerBlock) {
          // Noted at the first line over the limit and not at those after it. Lines are still
          // counted, so that the end of the block is found as usual.
          if (linesInBlock == MaxLinesPerBlock + 1)
            Note(where(number), "more than " + std::to_string(MaxLinesPerBlock) +
                                    " report lines in one block; the rest of the block is skipped",
                 true);
          break;
        }
        if (!bad.empty()) {
          badLine(bad);
          break;
        }
        const std::optional<ReportLine> result = ParseResultLine(text);
        if (!result) {
          badLine("'" + Shown(text) + "' is no report line (name TAB alignment TAB value)");
          break;
        }
        const std::string& name = result->Name;
        const std::string& digit = result->Alignment;
        const std::string& valueText = result->Value;
        // Hashed before alignment and value are judged, so a failed timing run or a rejected value
        // is part of the block's fingerprint too. Lines that do not parse as report lines are left
        // out of it.
        block.Hash = HashBytes(block.Hash, text);
        if (digit == "Exception") break;  // a failed timing run: no figure
        double value = 0;
        if (!IsAlignmentDigit(digit)) {
          badLine("'" + Shown(digit) + "' of " + Shown(name) + " is no alignment digit");
          break;
        }
        if (!ParseValue(valueText, value)) {
          const bool comma = valueText.find(',') != std::string::npos;
          badLine("the value '" + Shown(valueText) + "' of " + Shown(name) + " does not convert" +
                  (comma ? " (a decimal comma; report values are whole numbers)" : ""));
          break;
        }
        if (!WithinBounds(value)) {
          badLine("the value " + OutOfBounds(value) + " of " + Shown(name));
          break;
        }
        // The candidate is registered after all checks, so that a name with nothing but bad values
        // here does not become a candidate.
        block.Values.push_back({CandidateOf(name), value});
        break;
      }
      case State::SkipBlock:
        if (text.empty() && !line.TooLong) state = State::Between;
        break;
    }
  }
  flushOrphans();
  if (in.Error() != 0)
    Note(where(number + 1), "could not be read on (" + ErrorText(in.Error()) + "); the rest of the file is skipped", true);
  // A block still open at the end of the file is not finished, and the values read from it are
  // dropped. Its length adds the headers already read: ten result lines and two headers make 12, a
  // lone first header makes 0 + 1.
  if (state == State::Header2 || state == State::Lines) {
    if (!validationBlock)
      Note(where(blockLine), "a block cut off at the end of the file (no empty line after it, still being written?): its " +
                                 std::to_string(linesInBlock + (state == State::Lines ? 2 : 1)) + " lines skipped",
           true);
  }
}

void StandingsReader::ReadExportFile(const std::string& path, int fd) {
  ByteStream in(fd);
  JsonReader json(in);
  ExportRead read;
  try {
    // Points are only checked in this reading, not kept: FillCurves reads the files again for the
    // few candidates it draws.
    ReadExport(json, read, false);
  } catch (const JsonError& e) {
    // The JSON reader fails on a text that breaks off, whether the file ends there or the disk
    // does; the stream's own error tells the two apart.
    if (in.Error() != 0)
      Note(path + ":" + std::to_string(json.Line()), "could not be read (" + ErrorText(in.Error()) + "), skipped", true);
    else
      Note(path + ":" + std::to_string(json.Line()), std::string("not a JSON export that reads (") + e.what() + "), skipped",
           true);
    return;
  }
  const std::string where = path + ":1";
  if (!read.HasCommand || !read.HasEnvironment || !read.HasCandidates) {
    Note(where, "JSON but no export of charpos (no command, environment or candidates), skipped", true);
    return;
  }
  if (read.Command == "validate") {
    Note(where, "a validation export; validation results take no part in the standings, skipped", false);
    return;
  }
  if (read.Command == "compare") {
    Note(where, "a --compare export (two candidates' ratio, no standing), skipped", false);
    return;
  }
  if (read.Command == "counts") {
    Note(where, "a --counts export (counts without figures; the counts of --bench --counts exports stand beside their "
                "figures), skipped", false);
    return;
  }
  if (read.Command != "bench" && read.Command != "benchmark") {
    Note(where, "an export of the command '" + Shown(read.Command) + "', which holds no benchmark figures, skipped", true);
    return;
  }
  // Names go to the tables and the terminal as they are: no control bytes
  // (a TAB would split a line, an escape could drive the terminal).
  for (const auto& candidate : read.Candidates)
    if (std::any_of(candidate.first.begin(), candidate.first.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
      Note(where, "the candidate name '" + Shown(candidate.first) + "' holds control characters, the export is skipped",
           true);
      return;
    }
  // Passed on only now, so that an export turned away above does not also bring notes about single
  // figures.
  for (const auto& [line, what] : read.Unused) Note(path + ":" + std::to_string(line), what, true);
  Machine machine;
  machine.Version = read.Version.empty() ? "?" : read.Version;
  // The export's own target tag; an export of an older version named like a
  // report file carries it in its name.
  if (IsTargetTag(read.Target)) {
    machine.Target = read.Target;
  } else {
    if (!read.Target.empty())
      Note(where, "'" + Shown(read.Target) + "' is no target tag this tool writes; the export is placed without it",
           false);
    // Tries the name as if it ended in .txt, the one extension TargetTagOfFileName accepts:
    // "a.json" becomes "a.txt". The full stop must come after the last separator, otherwise one in
    // a folder name would cut the path.
    std::string stem = path;
    const size_t dot = stem.find_last_of('.');
    const size_t slash = stem.find_last_of(PathSeparators);
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem = stem.substr(0, dot);
    machine.Target = TargetTagOfFileName(stem + ".txt");
  }
  machine.CpuIdentification = read.Cpu;
  std::string withoutClock, identification, features;
  if (!read.MachineLine.empty() && !ReadMachineHeader(read.MachineLine, withoutClock, identification, features))
    Note(where, "its machine '" + Shown(read.MachineLine) +
                    "' is no second header line of a report file; the export is placed by its processor",
         false);
  if (!withoutClock.empty()) {
    // Described as a report block describes its machine: the same machine.
    machine.Key = "report\n" + machine.Version + "\n" + machine.Target + "\n" + withoutClock;
    machine.Header = read.MachineLine;
    machine.CpuIdentification = identification;
    machine.Features = features;
    machine.Placed = !machine.Target.empty();
  } else {
    // Marks a machine known by its processor text alone. ResolvedMachines later tries to join it
    // to a machine that was described in full. The "export" at the start of the key keeps it apart
    // from those until then.
    machine.FromExport = true;
    machine.Key = "export\n" + machine.Version + "\n" + machine.Target + "\n" + read.Cpu;
    machine.Header = "CPU :\"" + read.Cpu + "\" (from an export without its machine)";
    machine.Placed = !machine.Target.empty();
  }
  Input input;
  input.File = path;
  input.Line = 1;
  input.Hash = read.Hash;
  // A routine that gives wrong answers is no standing on that machine,
  // however fast: its figures there, from report files too, are left out.
  for (const std::string& name : read.Failed) {
    Note(where, name + " failed its validation or gave wrong results on the benchmark strings here: its figures of "
                       "this machine are left out",
         false);
    input.Failed.push_back(CandidateOf(name));
  }
  input.HasPoints = read.HasPoints;
  // Without lines, an export is known by its figures.
  if (read.Lines == 0)
    for (const auto& [name, runs] : read.Candidates) {
      // With no lines hashed, all such exports would share the starting hash and count as copies
      // of one another. Name and figures of each run take the place of the lines, with "-" for a
      // missing figure, so that true copies still agree.
      input.Hash = HashBytes(input.Hash, name);
      for (const ExportRunRead& run : runs)
        input.Hash = HashBytes(input.Hash, (run.Value ? std::to_string(*run.Value) : "-") + " " +
                                               (run.Stable ? std::to_string(*run.Stable) : "-"));
    }
  for (const auto& [name, runs] : read.Candidates) {
    const int candidate = CandidateOf(name);
    if (std::any_of(runs.begin(), runs.end(), [](const ExportRunRead& run) { return run.HasPoints; }))
      input.WithPoints.push_back(candidate);
    for (const ExportRunRead& run : runs) {
      if (run.Value) input.Values.push_back({candidate, *run.Value});
      // Steadier figures are taken from "bench" exports and not from "benchmark" ones, though both
      // commands pass the test above.
      if (read.Command == "bench" && run.Stable) input.Stables.push_back({candidate, *run.Stable});
    }
  }
  for (const auto& [name, count] : read.Counts) input.Counts.push_back({CandidateOf(name), count});
  // Failures and counts are reason enough to keep an input without figures: the first removes
  // figures that other files bring for this machine, the second stands beside them.
  if (input.Values.empty() && input.Stables.empty() && input.Failed.empty() && input.Counts.empty()) {
    Note(where, "an export without a single figure, skipped", true);
    return;
  }
  input.Machine = MachineOf(machine, path);
  inputs_.push_back(std::move(input));
}

// Returns for each machine the index to count it under, mostly its own. An export's machine moves
// to a fully described one if version and processor agree, the targets agree where the export has
// one, and exactly one candidate remains. Two machines with the same processor but different
// targets leave an export without a target where it is. The result is worked out anew on each
// call, since files added later can change it.
std::vector<int> StandingsReader::ResolvedMachines() const {
  // An export's processor text is the start of the processor part of a
  // report file's second header line, up to the clock.
  std::map<std::pair<std::string, std::string>, std::vector<int>> reportMachines;
  for (size_t m = 0; m < machines_.size(); ++m)
    if (!machines_[m].FromExport)
      reportMachines[{machines_[m].Version, machines_[m].CpuIdentification}].push_back(static_cast<int>(m));
  std::vector<int> resolved(machines_.size());
  for (size_t m = 0; m < machines_.size(); ++m) {
    resolved[m] = static_cast<int>(m);
    const Machine& e = machines_[m];
    if (!e.FromExport) continue;
    const auto it = reportMachines.find({e.Version, e.CpuIdentification});
    if (it == reportMachines.end()) continue;
    int match = -1, matches = 0;
    for (int r : it->second) {
      // An export without a target does not rule out any of them; whether it can be placed then
      // depends on there being a single one.
      if (!e.Target.empty() && machines_[r].Target != e.Target) continue;
      if (match < 0) match = r;
      ++matches;
    }
    if (matches == 1) resolved[m] = match;
  }
  return resolved;
}

// Copies are known by machine and hash together, and the first one read stays. The resolved index
// is used so that an export and the report block it came from meet under one machine. Equal lines
// on two different machines remain two inputs.
std::vector<int> StandingsReader::UniqueInputs(const std::vector<int>& resolved) const {
  std::vector<int> unique;
  std::map<std::pair<int, uint64_t>, bool> seen;
  for (size_t i = 0; i < inputs_.size(); ++i)
    if (seen.emplace(std::make_pair(resolved[inputs_[i].Machine], inputs_[i].Hash), true).second)
      unique.push_back(static_cast<int>(i));
  return unique;
}

int StandingsReader::UsableInputs() const {
  return static_cast<int>(UniqueInputs(ResolvedMachines()).size());
}

std::string StandingsReader::TargetOf(int machine) const {
  return machines_[machine].Target.empty() ? std::string(UnknownTarget) : machines_[machine].Target;
}

void StandingsReader::NoteMachines() {
  const std::vector<int> resolved = ResolvedMachines();
  // The files of every machine, those of the exports that joined it included.
  std::vector<std::vector<std::string>> files(machines_.size());
  std::vector<bool> used(machines_.size(), false);
  // Machines without an input are passed over below: one whose only block was cut off, for
  // example, or an export's machine that was joined to another.
  for (const Input& input : inputs_) used[resolved[input.Machine]] = true;
  for (size_t m = 0; m < machines_.size(); ++m)
    for (const std::string& file : machines_[m].Files) files[resolved[m]].push_back(file);
  constexpr int MostNoted = 40;
  int number = 0, unnoted = 0;
  for (size_t m = 0; m < machines_.size(); ++m) {
    if (!used[m]) continue;
    const Machine& machine = machines_[m];
    ++number;
    if (number > MostNoted) {
      ++unnoted;
      continue;
    }
    std::string list;
    // Names at most four files: with six of them the list shows four and "and 2 more files".
    for (size_t f = 0; f < files[m].size() && f < 4; ++f) list += (f ? ", " : "") + files[m][f];
    if (files[m].size() > 4) list += " and " + std::to_string(files[m].size() - 4) + " more files";
    Note("machine " + std::to_string(number) + " (" + TargetOf(static_cast<int>(m)) + ")",
         ProcessorName(machine.CpuIdentification) + ", tool version " + machine.Version + ": from " + list, false);
    // An export's machine that is still in use under its own index was not joined to any other, so
    // the note has to say why it stands alone.
    if (machine.FromExport)
      Note(machine.Files.front(), std::string("an export without its machine and target") +
                                      (std::count_if(machines_.begin(), machines_.end(),
                                                     [&](const Machine& r) {
                                                       return !r.FromExport && r.Version == machine.Version &&
                                                              r.CpuIdentification == machine.CpuIdentification;
                                                     }) > 1
                                           ? ", whose processor is that of more than one machine of the report files"
                                           : ", and no report file of its processor and tool version among the files") +
                                      ": it cannot be placed, so it counts for the " + UnknownTarget +
                                      ", in no overall score",
           false);
  }
  if (unnoted > 0) Note("machines", std::to_string(unnoted) + " more, not named one by one", false);
}

// Averages the points of the runs into one curve per shown candidate. The standings must have been
// made from this same reader and their rows must be in order of rank, since the first rows with
// points are taken as the best. Files are opened again, and one that has become unreadable adds
// nothing.
void StandingsReader::FillCurves(Standings& standings) const {
  const std::vector<int> resolved = ResolvedMachines();
  for (TargetStandings& target : standings.Targets) {
    // The best three of this target that have points on it and the marked
    // rows with points, and per string the sum over their runs of the kind
    // of figure the target is ranked on.
    const bool stable = target.Kind == "stable";
    std::vector<bool> withPoints(candidates_.size(), false);
    std::vector<int> inputs;
    // Works on the inputs without copies, otherwise a file present twice would weigh double in the
    // average.
    for (int i : UniqueInputs(resolved)) {
      const Input& input = inputs_[i];
      if (!input.HasPoints || TargetOf(resolved[input.Machine]) != target.Target) continue;
      inputs.push_back(i);
      for (int candidate : input.WithPoints) withPoints[candidate] = true;
    }
    std::vector<std::string> shown;
    int best = 0;
    for (const StandingsRow& row : target.Rows) {
      if (!withPoints[candidateIndex_.at(row.Candidate)]) continue;
      // `best` counts rows that have points, so a row without them takes no place. With A, B
      // without points, C, D and E marked as Mine, the curves are A, C, D and E.
      if (best < 3 || row.Mine) shown.push_back(row.Candidate);
      ++best;
    }
    std::map<std::string, std::pair<std::vector<double>, int>> sums;
    for (int i : inputs) {
      const Input& input = inputs_[i];
      const int fd = OpenForReading(input.File);
      if (fd < 0) continue;
      FdCloser closer{fd};
      ByteStream in(fd);
      JsonReader json(in);
      ExportRead read;
      try {
        ReadExport(json, read, true, &shown);
      } catch (const JsonError&) {
        // What was read before the error sits in `read` and is thrown away with it, so a half-read
        // file does not bend the average.
        continue;  // changed since it was read; its figures stay, its curves are left out
      }
      for (const auto& [name, runs] : read.Candidates) {
        if (std::find(shown.begin(), shown.end(), name) == shown.end()) continue;
        for (const ExportRunRead& run : runs) {
          const std::vector<double>& points = stable ? run.StablePoints : run.ValuePoints;
          if (points.empty()) continue;
          auto& [sum, count] = sums[name];
          if (sum.size() < points.size()) sum.resize(points.size(), 0);
          for (size_t k = 0; k < points.size(); ++k) sum[k] += points[k];
          ++count;
        }
      }
    }
    // Cleared first, so that a second call replaces the curves instead of adding to them. They
    // follow in the order of `shown`, which is that of the rows.
    target.Curves.clear();
    for (const std::string& name : shown) {
      const auto it = sums.find(name);
      if (it == sums.end()) continue;
      StandingsCurve curve{name, it->second.first};
      // The number of runs is at least 1 here, because an entry in `sums` comes into being
      // together with its first run. Two runs with 10 and 14 at a point give 24 / 2 = 12.
      for (double& p : curve.Points) p /= it->second.second;
      target.Curves.push_back(std::move(curve));
    }
  }
}
