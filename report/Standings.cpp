// Ranking what the reader kept, and the tables as text, JSON and CSV.
#include "report/Standings.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "report/Export.h"

namespace {

// Takes its own copy, since sorting would disturb the caller's order. The list must not be empty:
// n / 2 - 1 would wrap around. An even count gives the mean of the middle two, so 10, 3, 1, 4
// gives (3 + 4) / 2 = 3.5.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

std::string FixedText(double value, int digits) {
  char text[64];
  // to_chars writes no terminating NUL, so the text is cut at result.ptr.
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, digits);
  return std::string(text, result.ptr);
}

// Works in three stages: gathers the figures per machine and candidate, reduces them to one figure
// per machine within each target, then ranks each target and combines the targets. Inputs are
// looked up through the resolved machine index, so an export joined to a report file's machine
// adds to that machine's figures.
Standings StandingsReader::Rank(const std::vector<std::string>& tableOrder) const {
  const std::vector<int> resolved = ResolvedMachines();
  // Per machine and candidate: the steadier figures and the values.
  struct Figures {
    std::vector<double> Stable, Value, Counts;
  };
  std::map<std::pair<int, int>, Figures> perMachine;
  std::vector<int> machineOrder;  // machines in the order their first input was read
  std::vector<bool> machineSeen(machines_.size(), false);
  std::map<std::pair<int, int>, bool> failed;  // (machine, candidate) with wrong results
  // Failures are taken from all inputs, while figures come from the unique ones only. The key is
  // the resolved machine, so a failure in an export also removes the candidate's figures from
  // report files of the same machine.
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
  const auto targetOf = [&](int machine) {
    return machines_[machine].Target.empty() ? std::string(UnknownTarget) : machines_[machine].Target;
  };

  // The place of a name in the candidate table; names not in it after, by name.
  std::map<std::string, size_t> tablePlace;
  // emplace keeps the first place of a name that occurs twice in the table.
  for (size_t k = 0; k < tableOrder.size(); ++k) tablePlace.emplace(tableOrder[k], k);
  // Breaks ties between equal figures or scores: two names in the table by their place, a name in
  // the table before one that is not, two others alphabetically.
  const auto before = [&](const std::string& a, const std::string& b) {
    const auto ia = tablePlace.find(a), ib = tablePlace.find(b);
    if (ia != tablePlace.end() && ib != tablePlace.end()) return ia->second < ib->second;
    if (ia != tablePlace.end() || ib != tablePlace.end()) return ia != tablePlace.end();
    return a < b;
  };

  // Per target and candidate: each machine's one figure.
  struct PerTarget {
    std::map<int, std::vector<std::pair<double, bool>>> Figures;  // candidate -> (figure, stable) per machine
    std::map<int, std::vector<double>> Counts;                    // candidate -> every count read
    std::vector<std::string> Machines;
  };
  std::map<std::string, PerTarget> targets;
  // Done before any figure is looked at, so a machine is listed under its target even when all its
  // candidates failed.
  for (int machine : machineOrder) targets[targetOf(machine)].Machines.push_back(machines_[machine].Label);
  for (const auto& [key, figures] : perMachine) {
    // Drops the counts along with the times.
    if (failed.count(key)) continue;
    const auto [machine, candidate] = key;
    // This creates the candidate's entry even when there is nothing to insert, which is why the
    // row code below tests for an empty list as well as a missing one.
    std::vector<double>& counts = targets[targetOf(machine)].Counts[candidate];
    counts.insert(counts.end(), figures.Counts.begin(), figures.Counts.end());
    if (figures.Stable.empty() && figures.Value.empty()) continue;  // counted, not timed here
    const bool stable = !figures.Stable.empty();
    // One steadier figure displaces all benchmark values of this machine: with a steadier figure
    // of 11 and values 9, 10 and 30 the result is 11, not a median over the four.
    const double figure = Median(stable ? figures.Stable : figures.Value);
    targets[targetOf(machine)].Figures[candidate].push_back({figure, stable});
  }

  Standings result;
  std::vector<std::string> targetNames;
  for (const auto& entry : targets) targetNames.push_back(entry.first);
  // The map has already sorted the names; the stable partition keeps that order and only moves the
  // unknown target to the end.
  std::stable_partition(targetNames.begin(), targetNames.end(), [](const std::string& t) { return t != UnknownTarget; });
  std::map<std::string, std::vector<double>> ratios;  // candidate -> times best per target
  for (const std::string& name : targetNames) {
    const PerTarget& perTarget = targets[name];
    TargetStandings target;
    target.Target = name;
    target.Machines = perTarget.Machines;
    // Rows come from Figures alone, so a candidate that was counted but not timed on this target
    // gets no row.
    for (const auto& [candidate, figures] : perTarget.Figures) {
      StandingsRow row;
      row.Candidate = candidates_[candidate];
      std::vector<double> values;
      int stable = 0;
      for (const auto& [figure, isStable] : figures) values.push_back(figure), stable += isStable;
      // A median of the machines' medians, so a machine with many runs weighs no more than one
      // with a single run: 10, 12, 30 on one machine and 20 on another give the median of 12 and
      // 20, which is 16.
      row.Figure = Median(values);
      row.Machines = static_cast<int>(figures.size());
      row.Kind = stable == row.Machines ? "stable" : stable == 0 ? "value" : "mixed";
      if (const auto c = perTarget.Counts.find(candidate); c != perTarget.Counts.end() && !c->second.empty()) {
        row.InstrPerCall = Median(c->second);
        // Counts are exact, so they are compared without a tolerance. A single count agrees with
        // itself.
        row.CountsAgree = std::all_of(c->second.begin(), c->second.end(), [&](double v) { return v == c->second.front(); });
      }
      target.Rows.push_back(row);
    }
    std::stable_sort(target.Rows.begin(), target.Rows.end(), [&](const StandingsRow& a, const StandingsRow& b) {
      if (a.Figure != b.Figure) return a.Figure < b.Figure;
      return before(a.Candidate, b.Candidate);
    });
    for (size_t r = 0; r < target.Rows.size(); ++r) {
      StandingsRow& row = target.Rows[r];
      row.Rank = static_cast<int>(r) + 1;
      // Needs the sort above: the front row is then the fastest. With figures 20 and 30 the rows
      // get 1 and 1.5.
      row.TimesBest = row.Figure / target.Rows.front().Figure;
      ratios[row.Candidate].push_back(row.TimesBest);
    }
    result.Targets.push_back(std::move(target));
  }

  const int targetCount = static_cast<int>(result.Targets.size());
  for (const auto& [candidate, values] : ratios) {
    OverallRow row;
    row.Candidate = candidate;
    double logs = 0;
    for (double v : values) logs += std::log(v);
    // The geometric mean by way of logarithms: ratios 1 and 4 give exp((0 + ln 4) / 2) = 2. It
    // treats twice as slow on one target and half as slow on another as cancelling out.
    row.Score = std::exp(logs / values.size());
    row.Targets = static_cast<int>(values.size());
    result.Overall.push_back(row);
  }
  // Those present on every target first: a candidate measured on one fast
  // target only must not outrank one that stood its ground everywhere.
  std::stable_sort(result.Overall.begin(), result.Overall.end(), [&](const OverallRow& a, const OverallRow& b) {
    const bool everyA = a.Targets == targetCount, everyB = b.Targets == targetCount;
    if (everyA != everyB) return everyA;
    if (a.Targets != b.Targets) return a.Targets > b.Targets;
    if (a.Score != b.Score) return a.Score < b.Score;
    return before(a.Candidate, b.Candidate);
  });
  // Ranks are positions, so candidates with equal scores still get different ranks.
  for (size_t r = 0; r < result.Overall.size(); ++r) result.Overall[r].Rank = static_cast<int>(r) + 1;
  return result;
}

bool Standings::HasCounts() const {
  for (const TargetStandings& t : Targets)
    for (const StandingsRow& r : t.Rows)
      if (r.InstrPerCall) return true;
  return false;
}

std::string InstrPerCallText(const StandingsRow& row) {
  if (!row.InstrPerCall) return {};
  // The median alone would hide that the machines disagree.
  return row.CountsAgree ? FixedText(*row.InstrPerCall, 2) : FixedText(*row.InstrPerCall, 2) + " (machines differ)";
}

std::string StandingsText(const Standings& s) {
  // One flag decides the column for the heading and all rows, so the fields stay aligned; a row
  // without a count gets an empty field.
  const bool counts = s.HasCounts();
  std::string out = std::string("target\trank\tcandidate\tfigure\ttimes_best\tmachines\tkind") +
                    (counts ? "\tinstr_per_call\n" : "\n");
  for (const TargetStandings& t : s.Targets)
    for (const StandingsRow& r : t.Rows)
      out += t.Target + "\t" + std::to_string(r.Rank) + "\t" + r.Candidate + "\t" + FixedText(r.Figure, 2) + "\t" +
             FixedText(r.TimesBest, 3) + "\t" + std::to_string(r.Machines) + "\t" + r.Kind +
             (counts ? "\t" + InstrPerCallText(r) : std::string()) + "\n";
  out += "\nrank\tcandidate\tscore\ttargets\n";
  for (const OverallRow& r : s.Overall)
    out += std::to_string(r.Rank) + "\t" + r.Candidate + "\t" + FixedText(r.Score, 3) + "\t" + std::to_string(r.Targets) +
           "\n";
  return out;
}

std::string StandingsJson(const Standings& s) {
  std::string out = "{\n  \"targets\": [";
  for (size_t t = 0; t < s.Targets.size(); ++t) {
    const TargetStandings& target = s.Targets[t];
    // Separators go before each element but the first, which leaves no trailing comma for a JSON
    // parser to reject. The same pattern serves the rows and the overall list.
    out += t ? ",\n" : "\n";
    out += "    {\"target\": " + JsonString(target.Target) + ", \"machines\": [";
    for (size_t m = 0; m < target.Machines.size(); ++m) out += (m ? ", " : "") + JsonString(target.Machines[m]);
    out += "], \"rows\": [";
    for (size_t r = 0; r < target.Rows.size(); ++r) {
      const StandingsRow& row = target.Rows[r];
      out += r ? ",\n      " : "\n      ";
      // The two count members are left out for a row without counts, not written as null, so a
      // consumer must test for their presence.
      out += "{\"rank\": " + std::to_string(row.Rank) + ", \"candidate\": " + JsonString(row.Candidate) +
             ", \"figure\": " + FixedText(row.Figure, 2) + ", \"times_best\": " + FixedText(row.TimesBest, 3) +
             ", \"machines\": " + std::to_string(row.Machines) + ", \"kind\": " + JsonString(row.Kind) +
             (row.InstrPerCall ? ", \"instr_per_call\": " + FixedText(*row.InstrPerCall, 2) +
                                     ", \"counts_agree\": " + (row.CountsAgree ? "true" : "false")
                               : std::string()) +
             "}";
    }
    out += target.Rows.empty() ? "]}" : "\n    ]}";
  }
  out += s.Targets.empty() ? "],\n" : "\n  ],\n";
  out += "  \"overall\": [";
  for (size_t r = 0; r < s.Overall.size(); ++r) {
    const OverallRow& row = s.Overall[r];
    out += r ? ",\n    " : "\n    ";
    out += "{\"rank\": " + std::to_string(row.Rank) + ", \"candidate\": " + JsonString(row.Candidate) +
           ", \"score\": " + FixedText(row.Score, 3) + ", \"targets\": " + std::to_string(row.Targets) + "}";
  }
  out += s.Overall.empty() ? "]\n" : "\n  ]\n";
  return out + "}\n";
}

std::vector<std::string> StandingsCsvPaths(const std::string& path) {
  const std::vector<std::string> exportPaths = ExportCsvPaths(path);
  // NAME.csv and NAME-overall.csv, with the stem the export files use.
  const std::string points = exportPaths[1];
  // Searching from the end leaves an earlier "-points" in the user's own name alone:
  // "a-points-points.csv" becomes "a-points-overall.csv". The 7 below is the length of "-points".
  const size_t at = points.rfind("-points");
  return {path, points.substr(0, at) + "-overall" + points.substr(at + 7)};
}

std::vector<std::string> StandingsCsvTexts(const Standings& s) {
  // Names come from other people's files; one that starts like a formula
  // would be run as one by a spreadsheet, so it gets a leading apostrophe.
  const auto text = [](const std::string& field) {
    // The test for empty must come first: strchr also finds the terminating NUL, so an empty field
    // would otherwise get an apostrophe. A name "-fast" becomes "'-fast".
    return !field.empty() && std::strchr("=+-@\t\r", field[0]) ? "'" + field : field;
  };
  // Quoting is left to CsvField and comes after the apostrophe is added; records end in CR LF.
  const auto row = [](const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + CsvField(fields[i]);
    return line + "\r\n";
  };
  const bool counts = s.HasCounts();
  std::vector<std::string> head{"target", "rank", "candidate", "figure", "times_best", "machines", "kind"};
  if (counts) head.push_back("instr_per_call");
  std::string perTarget = row(head);
  for (const TargetStandings& t : s.Targets)
    for (const StandingsRow& r : t.Rows) {
      // Only the target and candidate names come from the inputs and pass through text(); the
      // other fields are formed by this program.
      std::vector<std::string> fields{text(t.Target), std::to_string(r.Rank), text(r.Candidate), FixedText(r.Figure, 2),
                                      FixedText(r.TimesBest, 3), std::to_string(r.Machines), r.Kind};
      if (counts) fields.push_back(InstrPerCallText(r));
      perTarget += row(fields);
    }
  std::string overall = row({"rank", "candidate", "score", "targets"});
  for (const OverallRow& r : s.Overall)
    overall += row({std::to_string(r.Rank), text(r.Candidate), FixedText(r.Score, 3), std::to_string(r.Targets)});
  // In the order of StandingsCsvPaths, so text and path pair up by index.
  return {perTarget, overall};
}
