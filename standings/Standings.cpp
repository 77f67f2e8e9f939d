// Ranking what the reader kept, and the tables as text, JSON and CSV.
#include "standings/Standings.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fnmatch.h>

#include "report/Export.h"
#include "report/NumberText.h"

namespace {

// Orders names as the candidate table does; names not in it after, by name.
class TableOrderLess {
 public:
  explicit TableOrderLess(const std::vector<std::string>& tableOrder) {
    for (size_t k = 0; k < tableOrder.size(); ++k) place_.emplace(tableOrder[k], k);
  }
  bool operator()(const std::string& a, const std::string& b) const {
    const auto ia = place_.find(a), ib = place_.find(b);
    if (ia != place_.end() && ib != place_.end()) return ia->second < ib->second;
    if (ia != place_.end() || ib != place_.end()) return ia != place_.end();
    return a < b;
  }

 private:
  std::map<std::string, size_t> place_;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

std::string StandingsReader::GroupOf(int machine, const std::string& grouping) const {
  const Machine& m = machines_[machine];
  if (grouping == "vendor") return ProcessorVendor(m.CpuIdentification);
  if (grouping == "family")
    return ProcessorVendor(m.CpuIdentification) + " family " + ProcessorFamily(m.CpuIdentification);
  return m.Features.empty() ? std::string("features unknown") : m.Features;
}

std::vector<TargetStandings> StandingsReader::RankBy(const std::function<std::string(int)>& keyOf,
                                                     const StandingsOptions& options) const {
  const std::vector<int> resolved = ResolvedMachines();
  // Per machine and candidate: the steadier figures and the values.
  struct Figures {
    std::vector<double> Stable, Value, Counts;
  };
  std::map<std::pair<int, int>, Figures> perMachine;
  std::vector<int> machineOrder;  // machines in the order their first input was read
  std::vector<bool> machineSeen(machines_.size(), false);
  std::map<std::pair<int, int>, bool> failed;  // (machine, candidate) with wrong results
  for (const Input& input : inputs_)
    for (int candidate : input.Failed) failed[{resolved[input.Machine], candidate}] = true;
  for (int i : UniqueInputs(resolved)) {
    const Input& input = inputs_[i];
    const int machine = resolved[input.Machine];
    if (!machineSeen[machine]) machineSeen[machine] = true, machineOrder.push_back(machine);
    for (const Entry& e : input.Values) perMachine[{machine, e.Candidate}].Value.push_back(e.Figure);
    for (const Entry& e : input.Stables) perMachine[{machine, e.Candidate}].Stable.push_back(e.Figure);
    for (const Entry& e : input.Counts) perMachine[{machine, e.Candidate}].Counts.push_back(e.Figure);
  }
  std::vector<std::vector<std::string>> files(machines_.size());
  for (size_t m = 0; m < machines_.size(); ++m)
    for (const std::string& file : machines_[m].Files) files[resolved[m]].push_back(file);

  const TableOrderLess before(options.TableOrder);
  const auto mine = [&](const std::string& name) {
    return std::any_of(options.Mine.begin(), options.Mine.end(),
                       [&](const std::string& pattern) { return fnmatch(pattern.c_str(), name.c_str(), 0) == 0; });
  };

  // Per target and candidate: each machine's one figure of either kind.
  struct PerTarget {
    std::map<int, std::vector<double>> Stable, Value;
    std::map<int, std::vector<double>> Counts;  // every count read, per candidate
    std::vector<int> Machines;
  };
  std::map<std::string, PerTarget> targets;
  for (int machine : machineOrder) targets[keyOf(machine)].Machines.push_back(machine);
  for (const auto& [key, figures] : perMachine) {
    if (failed.count(key)) continue;
    const auto [machine, candidate] = key;
    PerTarget& target = targets[keyOf(machine)];
    if (!figures.Stable.empty()) target.Stable[candidate].push_back(Median(figures.Stable));
    if (!figures.Value.empty()) target.Value[candidate].push_back(Median(figures.Value));
    target.Counts[candidate].insert(target.Counts[candidate].end(), figures.Counts.begin(), figures.Counts.end());
  }

  std::vector<std::string> names;
  for (const auto& entry : targets) names.push_back(entry.first);
  std::stable_partition(names.begin(), names.end(), [](const std::string& t) { return t != UnknownTarget; });
  std::vector<TargetStandings> result;
  for (const std::string& name : names) {
    const PerTarget& perTarget = targets[name];
    TargetStandings target;
    target.Target = name;
    for (int machine : perTarget.Machines) {
      const Machine& m = machines_[machine];
      target.Machines.push_back({ProcessorName(m.CpuIdentification), m.Version, m.Header, files[machine]});
    }
    // One kind of figure per ranking: the two differ for the same routine
    // (the steadier one is the lower), so a ranking that mixed them would
    // rank the measure, not the routine. The steadier figure where every
    // candidate of the target has it, else the benchmark value; a candidate
    // with only the other kind stands apart.
    std::map<int, bool> all;
    for (const auto& entry : perTarget.Stable) all[entry.first] = true;
    for (const auto& entry : perTarget.Value) all[entry.first] = true;
    const bool stable = perTarget.Stable.size() == all.size();
    target.Kind = stable ? "stable" : "value";
    const auto& ranked = stable ? perTarget.Stable : perTarget.Value;
    const auto& other = stable ? perTarget.Value : perTarget.Stable;
    for (const auto& entry : all) {
      const int candidate = entry.first;
      const auto it = ranked.find(candidate);
      const bool apart = it == ranked.end();
      const std::vector<double>& figures = apart ? other.at(candidate) : it->second;
      StandingsRow row;
      row.Candidate = candidates_[candidate];
      row.Figure = Median(figures);
      row.Machines = static_cast<int>(figures.size());
      row.Kind = apart == stable ? "value" : "stable";
      row.Mine = mine(row.Candidate);
      if (const auto c = perTarget.Counts.find(candidate); c != perTarget.Counts.end() && !c->second.empty()) {
        row.InstrPerCall = Median(c->second);
        row.CountsAgree =
            std::all_of(c->second.begin(), c->second.end(), [&](double v) { return v == c->second.front(); });
      }
      (apart ? target.Apart : target.Rows).push_back(row);
    }
    for (std::vector<StandingsRow>* rows : {&target.Rows, &target.Apart})
      std::stable_sort(rows->begin(), rows->end(), [&](const StandingsRow& a, const StandingsRow& b) {
        if (a.Figure != b.Figure) return a.Figure < b.Figure;
        return before(a.Candidate, b.Candidate);
      });
    for (size_t r = 0; r < target.Rows.size(); ++r) {
      StandingsRow& row = target.Rows[r];
      row.Rank = static_cast<int>(r) + 1;
      row.TimesBest = row.Figure / target.Rows.front().Figure;
    }
    result.push_back(std::move(target));
  }
  return result;
}

Standings StandingsReader::Rank(const std::vector<std::string>& tableOrder) const {
  StandingsOptions options;
  options.TableOrder = tableOrder;
  return Rank(options);
}

Standings StandingsReader::Rank(const StandingsOptions& options) const {
  Standings result;
  result.CompleteEnough = options.CompleteEnough;
  result.Targets = RankBy([this](int machine) { return TargetOf(machine); }, options);
  // A target counts in the overall score when CompleteEnoughCandidates (40)
  // candidates stand on it: half of the eighty, ten of the twenty routines
  // in all four copies. Every Benchmark All gives more (the eighty, or 60 to
  // 76 where the processor lacks MMX, SSE or SSE2), so every machine that
  // ran one counts. A --bench of a few rows does not: the best of a few is
  // seldom the target's best, so its x best shrink towards 1 and through
  // the geometric mean lift those few above routines that stood against
  // the whole field.
  std::map<std::string, std::vector<double>> ratios;  // candidate -> times best per counted target
  std::map<std::string, bool> marked;
  for (TargetStandings& target : result.Targets) {
    const int candidates = static_cast<int>(target.Rows.size());
    if (target.Target == UnknownTarget)
      target.NotCounted = "its files name no target and their machines could not be placed on one";
    else if (candidates < options.CompleteEnough)
      target.NotCounted = std::to_string(candidates) + (candidates == 1 ? " candidate stands" : " candidates stand") +
                          " on it, fewer than " + std::to_string(options.CompleteEnough);
    target.Counted = target.NotCounted.empty();
    result.CountedTargets += target.Counted;
    for (StandingsRow& row : target.Rows) {
      marked[row.Candidate] = marked[row.Candidate] || row.Mine;
      if (!target.Counted) continue;
      row.Counted = true;
      ratios[row.Candidate].push_back(row.TimesBest);
    }
  }

  const TableOrderLess before(options.TableOrder);
  for (const auto& [candidate, values] : ratios) {
    OverallRow row;
    row.Candidate = candidate;
    double logs = 0;
    for (double v : values) logs += std::log(v);
    row.Score = std::exp(logs / values.size());
    row.Targets = static_cast<int>(values.size());
    row.Mine = marked[candidate];
    result.Overall.push_back(row);
  }
  // Those present on every counted target first: a candidate measured on one
  // fast target only must not outrank one that stood its ground everywhere.
  const int targetCount = result.CountedTargets;
  std::stable_sort(result.Overall.begin(), result.Overall.end(), [&](const OverallRow& a, const OverallRow& b) {
    const bool everyA = a.Targets == targetCount, everyB = b.Targets == targetCount;
    if (everyA != everyB) return everyA;
    if (a.Targets != b.Targets) return a.Targets > b.Targets;
    if (a.Score != b.Score) return a.Score < b.Score;
    return before(a.Candidate, b.Candidate);
  });
  for (size_t r = 0; r < result.Overall.size(); ++r) result.Overall[r].Rank = static_cast<int>(r) + 1;

  if (!options.Grouping.empty()) {
    result.Grouping = options.Grouping;
    result.Groups = RankBy([&](int machine) { return GroupOf(machine, options.Grouping); }, options);
  }
  return result;
}

namespace {

// The fields of one row of a target's (or group's) table, as text: ranked
// rows first, then those listed apart ("apart", no times best).
std::vector<std::vector<std::string>> RowFields(const TargetStandings& t, bool withCounted, bool withCounts) {
  std::vector<std::vector<std::string>> rows;
  for (const std::vector<StandingsRow>* list : {&t.Rows, &t.Apart})
    for (const StandingsRow& r : *list) {
      std::vector<std::string> fields{t.Target,
                                      r.Rank > 0 ? std::to_string(r.Rank) : "apart",
                                      r.Candidate,
                                      FixedText(r.Figure, 2),
                                      r.Rank > 0 ? FixedText(r.TimesBest, 3) : "",
                                      std::to_string(r.Machines),
                                      r.Kind};
      if (withCounted) fields.push_back(r.Counted ? "yes" : "no");
      fields.push_back(r.Mine ? "mine" : "");
      if (withCounts) fields.push_back(InstrPerCallText(r));
      rows.push_back(std::move(fields));
    }
  return rows;
}

std::vector<std::string> OverallFields(const OverallRow& r, int countedTargets) {
  return {std::to_string(r.Rank), r.Candidate, FixedText(r.Score, 3), std::to_string(r.Targets),
          std::to_string(countedTargets), r.Mine ? "mine" : ""};
}

const char* const TargetColumns[] = {"target", "rank", "candidate", "figure", "times_best",
                                     "machines", "kind", "in_overall", "mine"};
const char* const OverallColumns[] = {"rank", "candidate", "score", "targets", "counted_targets", "mine"};

// The counts' column comes last, and only when there are counts.
constexpr const char* CountsColumn = "instr_per_call";

std::vector<std::string> TargetHeader(bool withCounts) {
  std::vector<std::string> columns(std::begin(TargetColumns), std::end(TargetColumns));
  if (withCounts) columns.push_back(CountsColumn);
  return columns;
}

std::vector<std::string> GroupColumns(const std::string& grouping, bool withCounts) {
  std::vector<std::string> columns{grouping};
  for (const char* column : TargetColumns)
    if (std::string(column) != "target" && std::string(column) != "in_overall") columns.push_back(column);
  if (withCounts) columns.push_back(CountsColumn);
  return columns;
}

std::string JsonRows(const std::vector<StandingsRow>& rows, bool withCounted) {
  std::string out = "[";
  for (size_t r = 0; r < rows.size(); ++r) {
    const StandingsRow& row = rows[r];
    out += r ? ",\n      " : "\n      ";
    out += "{\"rank\": " + (row.Rank > 0 ? std::to_string(row.Rank) : std::string("null")) +
           ", \"candidate\": " + JsonString(row.Candidate) + ", \"figure\": " + FixedText(row.Figure, 2) +
           ", \"times_best\": " + (row.Rank > 0 ? FixedText(row.TimesBest, 3) : std::string("null")) +
           ", \"machines\": " + std::to_string(row.Machines) + ", \"kind\": " + JsonString(row.Kind) +
           (withCounted ? std::string(", \"in_overall\": ") + (row.Counted ? "true" : "false") : std::string()) +
           ", \"mine\": " + (row.Mine ? "true" : "false") +
           (row.InstrPerCall ? ", \"instr_per_call\": " + FixedText(*row.InstrPerCall, 2) +
                                   ", \"counts_agree\": " + (row.CountsAgree ? "true" : "false")
                             : std::string()) +
           "}";
  }
  return out + (rows.empty() ? "]" : "\n    ]");
}

std::string JsonTables(const std::vector<TargetStandings>& tables, const char* keyName, bool withCounted) {
  std::string out = "[";
  for (size_t t = 0; t < tables.size(); ++t) {
    const TargetStandings& target = tables[t];
    out += t ? ",\n" : "\n";
    out += std::string("    {\"") + keyName + "\": " + JsonString(target.Target) + ", \"kind\": " + JsonString(target.Kind);
    if (withCounted)
      out += std::string(", \"counted\": ") + (target.Counted ? "true" : "false") +
             ", \"not_counted\": " + (target.Counted ? std::string("null") : JsonString(target.NotCounted));
    out += ", \"machines\": [";
    for (size_t m = 0; m < target.Machines.size(); ++m) {
      const StandingsMachine& machine = target.Machines[m];
      out += (m ? ", " : "") + std::string("{\"processor\": ") + JsonString(machine.Processor) +
             ", \"tool_version\": " + JsonString(machine.Version) + ", \"header\": " + JsonString(machine.Header) +
             ", \"files\": [";
      for (size_t f = 0; f < machine.Files.size(); ++f) out += (f ? ", " : "") + JsonString(machine.Files[f]);
      out += "]}";
    }
    out += "],\n     \"rows\": " + JsonRows(target.Rows, withCounted) + ",\n     \"apart\": " +
           JsonRows(target.Apart, withCounted) + "}";
  }
  return out + (tables.empty() ? "]" : "\n  ]");
}

}  // namespace

bool Standings::HasCounts() const {
  for (const std::vector<TargetStandings>* tables : {&Targets, &Groups})
    for (const TargetStandings& t : *tables)
      for (const std::vector<StandingsRow>* rows : {&t.Rows, &t.Apart})
        for (const StandingsRow& r : *rows)
          if (r.InstrPerCall) return true;
  return false;
}

std::string InstrPerCallText(const StandingsRow& row) {
  if (!row.InstrPerCall) return {};
  // The median alone would hide that the machines disagree.
  return FixedText(*row.InstrPerCall, 2) + (row.CountsAgree ? "" : " (machines differ)");
}

std::string StandingsText(const Standings& s) {
  // Standard output is most often a terminal: names from other people's
  // files are escaped like every note.
  const auto line = [](const std::vector<std::string>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) out += (i ? "\t" : "") + TerminalSafeText(fields[i]);
    return out + "\n";
  };
  const bool counts = s.HasCounts();
  std::string out = line(TargetHeader(counts));
  for (const TargetStandings& t : s.Targets)
    for (const auto& fields : RowFields(t, true, counts)) out += line(fields);
  out += "\n" + line({std::begin(OverallColumns), std::end(OverallColumns)});
  for (const OverallRow& r : s.Overall) out += line(OverallFields(r, s.CountedTargets));
  if (!s.Grouping.empty()) {
    out += "\n" + line(GroupColumns(s.Grouping, counts));
    for (const TargetStandings& g : s.Groups)
      for (const auto& fields : RowFields(g, false, counts)) out += line(fields);
  }
  return out;
}

std::string StandingsJson(const Standings& s) {
  std::string out = "{\n  \"targets\": " + JsonTables(s.Targets, "target", true) + ",\n";
  out += "  \"complete_enough\": " + std::to_string(s.CompleteEnough) + ",\n";
  out += "  \"counted_targets\": " + std::to_string(s.CountedTargets) + ",\n";
  out += "  \"overall\": [";
  for (size_t r = 0; r < s.Overall.size(); ++r) {
    const OverallRow& row = s.Overall[r];
    out += r ? ",\n    " : "\n    ";
    out += "{\"rank\": " + std::to_string(row.Rank) + ", \"candidate\": " + JsonString(row.Candidate) +
           ", \"score\": " + FixedText(row.Score, 3) + ", \"targets\": " + std::to_string(row.Targets) +
           ", \"mine\": " + (row.Mine ? "true" : "false") + "}";
  }
  out += s.Overall.empty() ? "],\n" : "\n  ],\n";
  out += "  \"grouping\": " + (s.Grouping.empty() ? std::string("null") : JsonString(s.Grouping)) + ",\n";
  out += "  \"groups\": " + JsonTables(s.Groups, "group", false) + "\n";
  return out + "}\n";
}

std::vector<std::string> StandingsCsvPaths(const std::string& path, bool groups) {
  const std::vector<std::string> exportPaths = ExportCsvPaths(path);
  // NAME.csv, NAME-overall.csv (and NAME-groups.csv), with the stem the
  // export files use.
  const std::string points = exportPaths[1];
  const size_t at = points.rfind("-points");
  std::vector<std::string> paths{path, points.substr(0, at) + "-overall" + points.substr(at + 7)};
  if (groups) paths.push_back(points.substr(0, at) + "-groups" + points.substr(at + 7));
  return paths;
}

std::vector<std::string> StandingsCsvTexts(const Standings& s) {
  // Names come from other people's files; one that starts like a formula
  // would be run as one by a spreadsheet, so it gets a leading apostrophe.
  const auto row = [](const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
      const std::string& field = fields[i];
      const bool formula = !field.empty() && std::strchr("=+-@\t\r", field[0]);
      line += (i ? "," : "") + CsvField(formula ? "'" + field : field);
    }
    return line + "\r\n";
  };
  const bool counts = s.HasCounts();
  std::string perTarget = row(TargetHeader(counts));
  for (const TargetStandings& t : s.Targets)
    for (const auto& fields : RowFields(t, true, counts)) perTarget += row(fields);
  std::string overall = row({std::begin(OverallColumns), std::end(OverallColumns)});
  for (const OverallRow& r : s.Overall) overall += row(OverallFields(r, s.CountedTargets));
  std::vector<std::string> texts{perTarget, overall};
  if (!s.Grouping.empty()) {
    std::string groups = row(GroupColumns(s.Grouping, counts));
    for (const TargetStandings& g : s.Groups)
      for (const auto& fields : RowFields(g, false, counts)) groups += row(fields);
    texts.push_back(groups);
  }
  return texts;
}
