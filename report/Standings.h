#pragma once
// Standings from results collected on many machines: benchmark report files
// and the JSON exports of --bench and -B are read (as streams, whatever their
// size), one figure is kept per machine and candidate, and the candidates are
// ranked per processor target and overall.
//
// A machine is what a block's headers say about where it ran: the tool
// version, the target tag of the file name ("unknown target" when the name
// has none) and the second header line (system, processor, cores, features)
// without the measured clock, which moves by some tenths of a MHz from run
// to run of the same machine. An export names the tool version and the
// processor only; it joins the one machine of the report files with that
// version and processor, or is a machine of its own.
//
// A candidate that an export marks as failed (its validation, or wrong
// results on the benchmark strings) has no figure on that machine.
//
// Figures are times: lower is better.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Something about an input that the reader tells the user: "file:line: what".
// `Skipped` when something of the input was left out.
struct StandingsNote {
  std::string Text;
  bool Skipped = false;
};

struct StandingsRow {
  int Rank = 0;
  std::string Candidate;
  double Figure = 0;     // median over the target's machines of their figures
  double TimesBest = 1;  // Figure / the target's best Figure
  int Machines = 0;
  std::string Kind;      // "stable", "value" or "mixed"
  // The exact instructions per call from the exports that carry counts: the
  // same on every machine that decodes the routine alike, so the machines'
  // counts should agree; where they do not, the median, and CountsAgree false.
  std::optional<double> InstrPerCall;
  bool CountsAgree = true;
};

struct StandingsCurve {
  std::string Candidate;
  std::vector<double> Points;  // per string 1..255, the mean over the exports' runs
};

struct TargetStandings {
  std::string Target;
  std::vector<StandingsRow> Rows;         // by rank
  std::vector<std::string> Machines;      // the machines' descriptions, in reading order
  std::vector<StandingsCurve> Curves;     // the five best with points (FillCurves)
};

struct OverallRow {
  int Rank = 0;
  std::string Candidate;
  double Score = 1;  // geometric mean of TimesBest over the targets present
  int Targets = 0;   // targets with a figure for this candidate
};

struct Standings {
  std::vector<TargetStandings> Targets;  // by name, "unknown target" last
  std::vector<OverallRow> Overall;       // those on every target first

  // Whether any row has counts: only then do the tables get their column.
  bool HasCounts() const;
};

// A row's count as the tables show it: "90.00", or the least and the most
// count "90.00..92.50" where the machines' counts differ; empty without one.
std::string InstrPerCallText(const StandingsRow& row);

constexpr const char* UnknownTarget = "unknown target";

// The target tag in a report file name "CharPos_<version>_<kind>_<tag>.txt"
// when the tag is one this tool writes, else empty. `kind` receives
// Benchmark, Validation or Results.
std::string TargetTagOfFileName(const std::string& fileName, std::string* kind = nullptr);

// Reads report files and exports and keeps what they hold, bounded by the
// number of machines, candidates and blocks, not by the size of the files.
class StandingsReader {
 public:
  using NoteSink = std::function<void(const StandingsNote&)>;
  explicit StandingsReader(NoteSink notes);

  // Called after every file read, with the files and bytes so far.
  std::function<void(long files, unsigned long long bytes)> OnFileRead;

  // A file that is not to be read (what this run writes): passed over
  // without a word when a folder holds it.
  void Exclude(const std::string& path);

  // A file, or a folder searched recursively (in name order).
  void AddPath(const std::string& path);
  // One file; its content is read from `path`.
  void AddFile(const std::string& path);

  // Usable blocks and exports read so far (duplicates counted once).
  int UsableInputs() const;
  bool AnySkipped() const { return skipped_; }

  // The standings; ties keep `tableOrder` (the candidate table), names
  // not in it come after, by name.
  Standings Rank(const std::vector<std::string>& tableOrder) const;

  // Reads the exports with per-string points again and fills every target's
  // curves for the five best-ranked candidates that have points there.
  void FillCurves(Standings& standings) const;

 private:
  struct Machine {
    std::string Version, Target, Key, Label, CpuIdentification;
    bool FromExport = false;
  };
  struct Entry {
    int Candidate;
    double Figure;
  };
  struct Input {
    std::string File;
    long long Line = 0;
    int Machine = -1;
    uint64_t Hash = 0;
    std::vector<Entry> Values, Stables;
    std::vector<Entry> Counts;  // instructions per call
    bool HasPoints = false;
    std::vector<int> WithPoints;  // candidates with per-string points here
    std::vector<int> Failed;      // candidates whose results were wrong here
  };

  void Note(const std::string& where, const std::string& what, bool skipped);
  // Adds the regular files under `folder`; false when it cannot be read.
  bool ListFiles(const std::string& folder, std::vector<std::string>& files);
  void ReadReportFile(const std::string& path, int fd);
  void ReadExportFile(const std::string& path, int fd);
  int MachineOf(const Machine& machine);
  int CandidateOf(const std::string& name);
  // The machine an input counts for once exports are joined to report files.
  std::vector<int> ResolvedMachines() const;
  std::vector<int> UniqueInputs(const std::vector<int>& resolved) const;

  NoteSink notes_;
  bool skipped_ = false;
  int resultFiles_ = 0;  // files that look like report files or exports
  std::vector<Machine> machines_;
  std::map<std::string, int> machineIndex_;
  std::vector<std::string> candidates_;
  std::map<std::string, int> candidateIndex_;
  std::vector<Input> inputs_;
  std::map<std::string, bool> seenFiles_;  // device:inode, true when read
  long filesRead_ = 0;
  unsigned long long bytesRead_ = 0;
  std::map<std::string, bool> versions_;  // tool versions of the blocks read
};

// The two tab-separated sections: per target, then overall, each with a
// header line, an empty line between them.
std::string StandingsText(const Standings& standings);
// The same tables as one JSON document, and as two CSV files (NAME.csv per
// target, NAME-overall.csv overall); their names in that order.
std::string StandingsJson(const Standings& standings);
std::vector<std::string> StandingsCsvPaths(const std::string& path);
std::vector<std::string> StandingsCsvTexts(const Standings& standings);

// A number in fixed notation with `digits` decimals and a '.' whatever the
// locale.
std::string FixedText(double value, int digits);
