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
// to run of the same machine. An export carries its target tag and that
// header line itself and is placed by them. An older export names the tool
// version and the processor only; it joins the one machine of the report
// files with that version and processor, or is a machine of its own.
//
// A candidate that an export marks as failed (its validation, or wrong
// results on the benchmark strings) has no figure on that machine.
//
// Every number read is bounded (ValueBounds, MaxPointsPerRun) and finite;
// what lies outside is skipped with its file and line named. Every note's
// text is safe for a terminal (TerminalSafeText).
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

// The bounds of a figure read from a handed-in file: anything outside is
// no measurement of this tool (a benchmark value of the eighty lies between
// some tens and some thousands) and would only break the arithmetic.
constexpr double LeastFigure = 1e-6, LargestFigure = 1e9;
// A run has a point per benchmark string, 255 of them.
constexpr size_t MaxPointsPerRun = 255;
// A target counts in the overall score when at least this many candidates
// stand on it (see CompleteEnough in Standings.cpp for why).
constexpr int CompleteEnoughCandidates = 40;

struct StandingsRow {
  int Rank = 0;          // 0 for a row listed apart
  std::string Candidate;
  double Figure = 0;     // median over the target's machines of their figures
  double TimesBest = 1;  // Figure / the target's best Figure (ranked rows)
  int Machines = 0;
  std::string Kind;      // the kind of its figure: "stable" or "value"
  bool Mine = false;
  bool Counted = false;  // its TimesBest counts in the overall score
  // The exact instructions per call from the exports that carry counts: the
  // same on every machine that decodes the routine alike, so the machines'
  // counts should agree; where they do not, the median, and CountsAgree false.
  std::optional<double> InstrPerCall;
  bool CountsAgree = true;
};

struct StandingsMachine {
  std::string Processor;  // the processor's name (the identification without its signature)
  std::string Version;    // of the tool
  std::string Header;     // the second header line, or the export's processor text
  std::vector<std::string> Files;  // that made it, in reading order
};

struct StandingsCurve {
  std::string Candidate;
  std::vector<double> Points;  // per string 1..255, the mean over the exports' runs
};

struct TargetStandings {
  std::string Target;                     // or the group
  std::string Kind;                       // what the ranking uses: "stable" or "value"
  std::vector<StandingsRow> Rows;         // by rank
  std::vector<StandingsRow> Apart;        // with only the other kind of figure, by figure
  std::vector<StandingsMachine> Machines; // in reading order
  bool Counted = false;                   // in the overall score
  std::string NotCounted;                 // why not, when not
  std::vector<StandingsCurve> Curves;     // the best three and the marked rows with points (FillCurves)
};

struct OverallRow {
  int Rank = 0;
  std::string Candidate;
  double Score = 1;  // geometric mean of TimesBest over the counted targets present
  int Targets = 0;   // counted targets with a figure for this candidate
  bool Mine = false;
};

struct Standings {
  std::vector<TargetStandings> Targets;  // by name, "unknown target" last
  int CountedTargets = 0;
  int CompleteEnough = CompleteEnoughCandidates;  // candidates a counted target has at least
  std::vector<OverallRow> Overall;       // those on every counted target first
  std::string Grouping;                  // "vendor", "family", "features", or empty
  std::vector<TargetStandings> Groups;   // by that grouping, when asked for

  // Whether any row has counts: only then do the tables get their column.
  bool HasCounts() const;
};

// A row's count as the tables show it: "90.00", with " (machines differ)"
// after the median where the machines' counts differ; empty without one.
std::string InstrPerCallText(const StandingsRow& row);

// What a ranking is asked for besides the data: the candidate table's order
// for ties (names not in it after, by name), shell patterns of the user's
// own rows, and a coarser grouping of the machines.
struct StandingsOptions {
  std::vector<std::string> TableOrder;
  std::vector<std::string> Mine;
  std::string Grouping;  // empty: none
  int CompleteEnough = CompleteEnoughCandidates;
};
constexpr const char* const Groupings[] = {"vendor", "family", "features"};

constexpr const char* UnknownTarget = "unknown target";

// The target tag in a report file name "CharPos_<version>_<kind>_<tag>.txt"
// when the tag is one this tool writes, else empty. `kind` receives
// Benchmark, Validation or Results.
std::string TargetTagOfFileName(const std::string& fileName, std::string* kind = nullptr);
// True when `tag` is a target tag this tool writes.
bool IsTargetTag(const std::string& tag);
// For a file name that looks like a report file's but does not follow the
// pattern: which part misses it and the nearest name that would. Empty when
// the name follows the pattern or does not look like a report file's.
std::string NearestReportFileName(const std::string& fileName);

// The processor's name in an identification text ("Brand (GenuineIntel,
// type 0, family 6, ...)" gives "Brand"), or the text itself without one.
std::string ProcessorName(const std::string& identification);
// The vendor ("GenuineIntel") and the family ("6", "00F") of one.
std::string ProcessorVendor(const std::string& identification);
std::string ProcessorFamily(const std::string& identification);

// `text` with every control character (C0, DEL, C1, the bidirectional
// overrides) and every byte that is no UTF-8 written as an escape (\n, \e,
// \x01, \u009b): nothing of it can move a terminal's cursor, set its title
// or start a fake line.
std::string TerminalSafeText(const std::string& text);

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
  Standings Rank(const StandingsOptions& options) const;

  // One note per machine: what it is and which files made it; and for each
  // export that cannot be placed, why.
  void NoteMachines();

  // Reads the exports with per-string points again and fills every target's
  // curves for the three best-ranked candidates and the marked ones that
  // have points there.
  void FillCurves(Standings& standings) const;

 private:
  struct Machine {
    std::string Version, Target, Key, Header, CpuIdentification, Features;
    bool FromExport = false;
    bool Placed = true;  // its target is known
    std::vector<std::string> Files;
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
  int MachineOf(const Machine& machine, const std::string& file);
  int CandidateOf(const std::string& name);
  // The machine an input counts for once exports are joined to report files.
  std::vector<int> ResolvedMachines() const;
  std::vector<int> UniqueInputs(const std::vector<int>& resolved) const;
  std::string TargetOf(int machine) const;
  std::string GroupOf(int machine, const std::string& grouping) const;
  std::vector<TargetStandings> RankBy(const std::function<std::string(int)>& keyOf,
                                      const StandingsOptions& options) const;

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

// The tab-separated sections, each with a header line, an empty line
// between them: per target (ranked rows, then those listed apart with the
// rank "apart"), overall, and per group when a grouping was asked for.
std::string StandingsText(const Standings& standings);
// The same tables as one JSON document, and as CSV files (NAME.csv per
// target, NAME-overall.csv overall, NAME-groups.csv per group); their names
// in that order.
std::string StandingsJson(const Standings& standings);
std::vector<std::string> StandingsCsvPaths(const std::string& path, bool groups = false);
std::vector<std::string> StandingsCsvTexts(const Standings& standings);
