/*
 * Turns the text of Linux status files into values and assembles the record of one timing run. The
 * parsers take text and touch no file, and they report malformed or missing input as an empty
 * result. EnvironmentWatch brackets the run: its constructor reads the steal counter, and Finish
 * reads it again and stores the difference beside the priority, processors and system names.
 * PriorityWarning then works from the finished record alone.
 */
#include "platform/Environment.h"

#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>

namespace {

// A file that cannot be opened gives an empty string, which the parsers treat like text without
// the wanted line.
std::string FileText(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Trim(const std::string& s) {
  const size_t from = s.find_first_not_of(" \t\r\n");
  if (from == std::string::npos) return "";
  return s.substr(from, s.find_last_not_of(" \t\r\n") - from + 1);
}

// A whole non-negative decimal number, nothing else.
std::optional<long long> WholeNumber(const std::string& text) {
  // At most 18 digits, so the value stays below 10^18 and stoll cannot throw for overflow.
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoll(text);
}

std::string Unquoted(const std::string& value) {
  std::string v = Trim(value);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    std::string out;
    for (size_t i = 1; i + 1 < v.size(); ++i) {
      // A backslash yields the character after it, so "a\"b" becomes a"b; one directly before the
      // closing quote stays, since skipping would take that quote as text.
      if (v[i] == '\\' && i + 2 < v.size()) ++i;
      out += v[i];
    }
    return out;
  }
  return v;
}

}  // namespace

std::vector<int> ParseProcessorList(const std::string& text) {
  std::vector<int> processors;
  const std::string list = Trim(text);
  if (list.empty()) return {};
  std::istringstream parts(list);
  std::string part;
  while (std::getline(parts, part, ',')) {
    const size_t dash = part.find('-');
    const auto first = WholeNumber(dash == std::string::npos ? part : part.substr(0, dash));
    const auto last = dash == std::string::npos ? first : WholeNumber(part.substr(dash + 1));
    // One bad part voids the whole list rather than leaving a partial one. The upper bound also
    // keeps a range like 0-999999999 from filling memory.
    if (!first || !last || *last < *first || *last > 65535) return {};
    for (long long p = *first; p <= *last; ++p) processors.push_back(static_cast<int>(p));
  }
  // getline delivers no empty part after a final comma, so "0-3," would otherwise pass as 0 to 3.
  if (!list.empty() && list.back() == ',') return {};
  return processors;
}

std::optional<std::string> ParseAllowedListField(const std::string& statusText) {
  std::istringstream lines(statusText);
  std::string line;
  const std::string key = "Cpus_allowed_list:";
  while (std::getline(lines, line))
    if (line.compare(0, key.size(), key) == 0) return Trim(line.substr(key.size()));
  return std::nullopt;
}

std::optional<long long> ParseStealTicks(const std::string& procStatText, int cpu) {
  const std::string key = cpu < 0 ? "cpu" : "cpu" + std::to_string(cpu);
  std::istringstream lines(procStatText);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name;
    // Compares the whole first word, so cpu1 does not match the line of cpu10.
    if (!(fields >> name) || name != key) continue;
    // user nice system idle iowait irq softirq steal ...
    std::string field;
    for (int k = 0; k < 8; ++k) {
      if (!(fields >> field)) return std::nullopt;
      if (!WholeNumber(field)) return std::nullopt;
    }
    // After eight rounds field holds the eighth number: "cpu0 1 2 3 4 5 6 7 8 9" gives 8.
    return WholeNumber(field);
  }
  return std::nullopt;
}

std::string ParseDistribution(const std::string& osReleaseText) {
  std::istringstream lines(osReleaseText);
  std::string line, pretty, name, version;
  while (std::getline(lines, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, eq)), value = Unquoted(line.substr(eq + 1));
    if (key == "PRETTY_NAME") pretty = value;
    else if (key == "NAME") name = value;
    else if (key == "VERSION") version = value;
  }
  if (!pretty.empty()) return pretty;
  if (name.empty()) return "";
  return version.empty() ? name : name + " " + version;
}

EnvironmentWatch::EnvironmentWatch(int processorUsed, std::optional<int> niceBefore, std::optional<int> niceAsked)
    : processor_(processorUsed), niceBefore_(niceBefore), niceAsked_(niceAsked),
      stealAtStart_(ReadStealTicks(processorUsed)) {}

EnvironmentRecord EnvironmentWatch::Finish() const {
  EnvironmentRecord record;
  try {
    record.AllowedProcessors = AllowedProcessors();
  } catch (const std::exception&) {
    // The record only describes the run; an unreadable affinity mask leaves
    // the list empty ("unknown") rather than failing the run it describes.
    const auto field = ParseAllowedListField(FileText("/proc/self/status"));
    if (field) record.AllowedProcessors = ParseProcessorList(*field);
  }
  record.ProcessorUsed = processor_;
  record.NiceBefore = niceBefore_;
  record.NiceAsked = niceAsked_;
  record.NiceObtained = CurrentNice();
  // A lower nice value means a higher priority: asked for -2, getting -5 counts as raised and
  // getting 0 does not.
  record.PriorityRaised = niceAsked_ && record.NiceObtained && *record.NiceObtained <= *niceAsked_;
  const auto stealNow = ReadStealTicks(processor_);
  // A missing reading or a counter that went backwards leaves the steal time unknown instead of
  // negative. At 100 ticks per second, 250 ticks more give 2.5 s.
  if (stealAtStart_ && stealNow && *stealNow >= *stealAtStart_)
    record.StealSeconds = static_cast<double>(*stealNow - *stealAtStart_) / ClockTicksPerSecond();
  record.Kernel = KernelText();
  record.Distribution = DistributionText();
  return record;
}

std::string PriorityWarning(const EnvironmentRecord& record) {
  if (record.PriorityRaised || !record.NiceAsked) return "";
  const std::string asked = std::to_string(*record.NiceAsked);
  if (!record.NiceObtained) return "Could not raise the priority: the nice value obtained is unknown (asked for " + asked + ")";
  return "Could not raise the priority: running at nice " + std::to_string(*record.NiceObtained) + " instead of " + asked;
}
