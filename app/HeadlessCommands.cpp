/*
 * Turns parsed arguments into row indices and runs the commands on them. RunHeadlessCommands
 * resolves patterns, numbers and export targets inside one try block, so a usage error found there
 * returns before a command has printed anything. Patterns are matched against the rows registered
 * at that moment, so candidate files have to be loaded earlier. The validate and check commands
 * give ForEachRow one function that does the work and one that reports; the second hands each
 * verdict to a RowRun, which prints it and remembers failures. Exit codes are combined by keeping
 * the larger one.
 */
#include "app/HeadlessCommands.h"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <exception>

#include "app/CommandLineSwitches.h"
#include "app/OutputFiles.h"
#include "app/RowLoop.h"
#include "app/RowPlace.h"
#include "app/RunProgress.h"
#include "app/StandingsCommand.h"
#include "app/CountsCommand.h"
#include "benchmark/RepeatedTiming.h"
#include "candidates/CandidateLoader.h"
#include "candidates/CandidateRegistry.h"
#include "controls/FormControls.h"
#include "platform/FaultGuard.h"
#include "platform/Interrupt.h"
#include "report/ReportRun.h"
#include "runner/RunnerRows.h"
#include "validation/RowValidation.h"
#include "validation/StrictCheck.h"
#include "validation/ValidationSuite.h"

namespace {

// One result per row, the progress line for it on `progress`.
class RowRun {
 public:
  // `count` is the number of rows to come, and the clock of the progress lines starts here, so
  // construct this just before the rows run.
  RowRun(int count, std::FILE* out, std::FILE* progress) : out_(out), progress_(progress) {
    run_.Start(count, RunProgress::Clock::now());
  }

  // Writes the result line first and the progress line second. `why` is used only for a failed
  // row; callers may pass any text for one that passed.
  void Done(int index, const std::string& name, bool passed, const std::string& why) {
    if (passed)
      std::fprintf(out_, "%s\tPassed\n", name.c_str());
    else
      std::fprintf(out_, "%s\tFailed\t%s\n", name.c_str(), OneLine(why).c_str());
    // Flushed for each row: output to a pipe or file is otherwise buffered, and the results of
    // finished rows would be lost if the process died.
    std::fflush(out_);
    std::fprintf(progress_, "%s\n",
                 run_.Line(index, name, passed ? "Passed" : "Failed", RunProgress::Clock::now()).c_str());
    std::fflush(progress_);
    // One failure sticks; a later row that passes does not clear it.
    if (!passed) failed_ = true;
  }

  int ExitCode() const { return failed_ ? ExitFailure : ExitSuccess; }

 private:
  // A tab or line break inside a message would split the line for a script.
  static std::string OneLine(std::string text) {
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
  }

  RunProgress run_;
  std::FILE* out_;
  std::FILE* progress_;
  bool failed_ = false;
};

// fnmatch returns 0 for a match and something else for both no match and an error, so a pattern it
// cannot process counts as matching nothing. Without flags, case matters and '*' also matches a
// '/' or a leading dot.
bool Matches(const std::string& pattern, const std::string& name, int flags = 0) {
  return fnmatch(pattern.c_str(), name.c_str(), flags) == 0;
}

// The rows `pattern` matches with `flags`, and the first of their names.
struct Found {
  int Count = 0;
  std::string First;
};
Found RowsFoundBy(const std::string& pattern, int flags) {
  Found found;
  for (int row = 0; row < CandidateRowCount(); ++row) {
    if (!Matches(pattern, CandidateRowAt(row).Name, flags)) continue;
    // The count before the increment is tested, so only the first match in list order sets the
    // name.
    if (found.Count++ == 0) found.First = CandidateRowAt(row).Name;
  }
  return found;
}

std::string RowCount(int count) { return std::to_string(count) + (count == 1 ? " row" : " rows"); }

// What the user probably meant by a pattern that matches no row: the same
// in another case, the pattern as a prefix, the nearest row name (or group,
// without its copy letter); and when nothing of the eighty comes near, the
// file of their own that was not loaded.
std::string PatternSuggestions(const std::string& pattern) {
  // The steps below go from the surest guess to the loosest. The prefix and nearest-name steps run
  // only while nothing has been said yet.
  std::vector<std::string> said;
  // Adds the rows behind a suggestion in brackets: the name when there is one, else their number.
  // The brackets are dropped when they would repeat the suggestion: 'Foo_a' matching only Foo_a
  // stays bare, while 'Foo_*' matching three rows becomes 'Foo_*' (3 rows).
  const auto suggest = [&](const std::string& what, const Found& found) {
    const std::string rows = found.Count == 1 ? found.First : RowCount(found.Count);
    said.push_back("'" + what + "'" + (rows == what ? "" : " (" + rows + ")"));
  };
  // The callers come here after a case-sensitive match found nothing, so whatever matches now
  // differs in case only. A single row is suggested by its real name.
  if (const Found found = RowsFoundBy(pattern, FNM_CASEFOLD); found.Count > 0) {
    suggest(found.Count == 1 ? found.First : pattern, found);
    // With several rows the suggestion would just be the user's own pattern again, so the entry
    // added above is replaced by one that says the case is what differs.
    if (found.Count > 1) said.back() = "'" + pattern + "' in another case (" + RowCount(found.Count) + ")";
  }
  // A pattern that already has wildcards gets no prefix or spelling guess: adding '*' or counting
  // edits against its '*' and '[' would say little about the name meant.
  const bool wildcard = pattern.find_first_of("*?[") != std::string::npos;
  if (!wildcard && said.empty()) {
    const std::string prefix = pattern + "*";
    // The prefix is tried in the given case first; case is ignored only when that finds no row.
    if (const Found found = RowsFoundBy(prefix, 0); found.Count > 0) suggest(prefix, found);
    else if (const Found folded = RowsFoundBy(prefix, FNM_CASEFOLD); folded.Count > 0) suggest(prefix, folded);
  }
  if (!wildcard && said.empty()) {
    // Whole names, and group names: a misspelt group is as likely as a
    // misspelt row.
    std::string nearest;
    // One more than the edits allowed, since the test below is a strict less-than. A pattern of 4
    // characters gives max(2, 0) + 1 = 3, so up to 2 edits pass; one of 20 gives 4 + 1 = 5, so up
    // to 4 pass.
    size_t best = std::max<size_t>(2, pattern.size() / 5) + 1;
    for (int row = 0; row < CandidateRowCount(); ++row) {
      const std::string& name = CandidateRowAt(row).Name;
      // The group is the name up to its last underscore: Foo_2_a yields the candidate Foo_2_*. A
      // name without an underscore is simply tried twice, which changes nothing.
      const size_t cut = name.rfind('_');
      for (const std::string& candidate : {name, cut == std::string::npos ? name : name.substr(0, cut) + "_*"}) {
        // Removes the two characters "_*" of a group, so that they do not count as edits: Foo_2_*
        // is compared as Foo_2.
        const std::string bare = candidate.back() == '*' ? candidate.substr(0, candidate.size() - 2) : candidate;
        const size_t distance = EditDistance(Lowercase(pattern), Lowercase(bare));
        // On equal distance the earlier candidate stays, so a whole name wins over its own group
        // and a row over later ones.
        if (distance < best) best = distance, nearest = candidate;
      }
    }
    // `nearest` may be a group ending in '*', so it is matched again as a pattern to find how many
    // rows it stands for.
    if (!nearest.empty()) suggest(nearest, RowsFoundBy(nearest, 0));
  }
  std::string text;
  if (!said.empty()) {
    text = "did you mean ";
    for (size_t i = 0; i < said.size(); ++i) text += (i ? " or " : "") + said[i];
    text += "?";
  }
  // Nothing near among the rows there are: most likely a file of the
  // user's own that was not named.
  if (said.empty()) text = "did you forget --candidate FILE?";
  return text;
}

// `of` names the option in RowMatchingOne's message, as in " of --compare"; RowsMatching leaves it
// out.
std::string NoMatch(const std::string& pattern, const std::string& of) {
  return "no candidate matches the pattern '" + pattern + "'" + of + " (see charpos --list); " +
         PatternSuggestions(pattern);
}

}  // namespace

// CheckLongOptionUse uses this too, to decide which commands --json and --csv may export. An
// option that only adjusts a run, such as --runs, does not make a headless command.
bool HasHeadlessCommand(const ParsedArguments& arguments) {
  return arguments.Has("list") || arguments.Has("validate") || arguments.Has("check") || arguments.Has("bench") ||
         arguments.Has("compare") || arguments.Has("standings") || arguments.Has("counts");
}

void CheckLongOptionUse(const ParsedArguments& arguments) {
  // What each option goes with, its range and its number, what it excludes:
  // the table's rules; a grouping of --standings it does not know is said
  // before that command is found beside another.
  CheckStandingsOptionUse(arguments);
  CheckLongOptionRules(arguments);
  // RunHeadlessCommands reads items 0 and 1 of --compare without looking at the size, so this
  // check has to come before it.
  if (arguments.Has("compare") && arguments.Values("compare").size() != 2)
    throw ELongOptionUsage("--compare needs exactly two candidates, A and B, not " +
                           std::to_string(arguments.Values("compare").size()));
  // An empty list is how --counts without a pattern shows up here: valid beside --bench, refused
  // alone by the next check.
  if (arguments.Has("counts") && arguments.Has("bench") && !arguments.Values("counts").empty())
    throw ELongOptionUsage("--counts with --bench counts the rows --bench times: give it no pattern");
  if (arguments.Has("counts") && !arguments.Has("bench") && arguments.Values("counts").empty())
    throw ELongOptionUsage("--counts needs a pattern, or --bench whose rows it counts");
  for (const char* option : {"json", "csv"}) {
    if (!arguments.Has(option)) continue;
    const std::string name = std::string("--") + option;
    if (arguments.Has("bench") && arguments.Has("compare"))
      throw ELongOptionUsage(name + " exports one command: give --bench or --compare, not both");
    // The commands without a window run instead of the window's -B and -V.
    const bool exported = HasHeadlessCommand(arguments)
                              ? arguments.Has("bench") || arguments.Has("compare") || arguments.Has("standings") ||
                                    arguments.Has("counts")
                              : HasCommandLineSwitch(arguments.Others, 'B') || HasCommandLineSwitch(arguments.Others, 'V');
    if (!exported)
      throw ELongOptionUsage(name +
                             " needs a command whose results it exports: --bench, --compare, --standings, --counts, -B or -V");
  }
}

StableBudget BudgetOption(const ParsedArguments& arguments) {
  StableBudget budget;
  // Only the seconds come from the option; whatever else the budget holds keeps its default.
  budget.Seconds = arguments.Real("budget");
  return budget;
}

// Collects all matches before judging, so that the message for an ambiguous pattern can give their
// number and the first three names. Five matches read "A, B, C, ...".
int RowMatchingOne(const std::string& pattern, const std::string& option) {
  std::vector<int> rows;
  for (int row = 0; row < CandidateRowCount(); ++row)
    if (fnmatch(pattern.c_str(), CandidateRowAt(row).Name.c_str(), 0) == 0) rows.push_back(row);
  if (rows.empty()) throw ELongOptionUsage(NoMatch(pattern, " of --" + option));
  if (rows.size() > 1) {
    std::string names;
    for (size_t i = 0; i < rows.size() && i < 3; ++i) names += (i ? ", " : "") + CandidateRowAt(rows[i]).Name;
    if (rows.size() > 3) names += ", ...";
    throw ELongOptionUsage("the pattern '" + pattern + "' of --" + option + " matches " + std::to_string(rows.size()) +
                           " candidates (" + names + "); it must name one");
  }
  return rows.front();
}

ExportTargets ExportTargetsOf(const ParsedArguments& arguments) {
  ExportTargets targets;
  if (arguments.Has("json")) targets.Json = arguments.Values("json").back();
  if (arguments.Has("csv")) targets.Csv = arguments.Values("csv").back();
  // Records only that --counts was given; its patterns are not needed for the export.
  targets.Counts = arguments.Has("counts");
  return targets;
}

std::vector<std::string> LoadCandidateFiles(const std::vector<std::string>& files) {
  return LoadCandidateFilesInRunners(files);
}

// Marks rows first and collects them afterwards, which gives list order and removes duplicates
// whatever the order of the patterns. With rows a1, b1, a2 and patterns "b*" and "*1", the first
// marks b1, the second a1 and b1, and the result is 0, 1.
std::vector<int> RowsMatching(const std::vector<std::string>& patterns) {
  std::vector<bool> taken(CandidateRowCount(), false);
  for (const std::string& pattern : patterns) {
    // Kept per pattern: one that matches nothing raises the error even when the others found rows.
    bool any = false;
    for (int row = 0; row < CandidateRowCount(); ++row) {
      if (fnmatch(pattern.c_str(), CandidateRowAt(row).Name.c_str(), 0) != 0) continue;
      taken[row] = true;
      any = true;
    }
    if (!any) throw ELongOptionUsage(NoMatch(pattern, ""));
  }
  std::vector<int> rows;
  for (int row = 0; row < CandidateRowCount(); ++row)
    if (taken[row]) rows.push_back(row);
  return rows;
}

int RunListCommand(std::FILE* out) {
  for (int row = 0; row < CandidateRowCount(); ++row) {
    const CandidateRow& r = CandidateRowAt(row);
    // The alignment digit printed below is the last character of this text, so the two columns
    // cannot disagree.
    const std::string address = AddressText(r.Entry);
    std::fprintf(out, "%d\t%s\t%s\t%c\t%s\n", row + 1, r.Name.c_str(), address.c_str(), address.back(),
                 r.Source.c_str());
  }
  std::fflush(out);
  return ExitSuccess;
}

int RunValidateCommand(const std::vector<int>& rows, std::FILE* out, std::FILE* progress) {
  RowRun run(static_cast<int>(rows.size()), out, progress);
  // As Validate does, on each row where its routine runs.
  const auto validate = [](int row) {
    const RowUnderTest r = RowAt(row);
    return ValidateRowRecord(PlaceOf(r).Validation, r);
  };
  ForEachRow(rows, validate, [&](int index, int row, const ValidatedRow& validated) {
    const ValidationVerdict& verdict = validated.Outcome.Verdict;
    // A verdict that holds a fault is described as such even when a failure text exists too.
    // Without a fault, the runner's failure and the row's own failure are joined as the reason.
    std::string why;
    if (validated.RunnerFailure.empty() && validated.Failure.empty())
      why = DescribeVerdict(verdict);
    else
      why = verdict.Fault.empty() ? validated.RunnerFailure + validated.Failure : DescribeVerdict(verdict);
    run.Done(index, CandidateRowAt(row).Name, validated.Passed, why);
  });
  return run.ExitCode();
}

int RunCheckCommand(const std::vector<int>& rows, std::FILE* out, std::FILE* progress) {
  RowRun run(static_cast<int>(rows.size()), out, progress);
  struct Checked {
    // Starts as failed, so a row passes only when the strict check has said so.
    bool Passed = false;
    std::string Why;
  };
  ForEachRow(
      rows,
      [](int row) {
        Checked checked;
        // An exception becomes the reason this row failed instead of leaving the function, so it
        // is reported like any other failure.
        try {
          const RowUnderTest r = RowAt(row);
          const StrictCheckResult result = CheckRow(PlaceOf(r).Validation, r);
          checked.Passed = result.Passed;
          checked.Why = result.Failure;
        } catch (const std::exception& e) {
          checked.Why = e.what();
        }
        return checked;
      },
      [&](int index, int row, const Checked& checked) {
        run.Done(index, CandidateRowAt(row).Name, checked.Passed, checked.Why);
      });
  return run.ExitCode();
}

int RunHeadlessCommands(const ParsedArguments& arguments, std::FILE* out, std::FILE* err) {
  std::vector<int> validateRows, checkRows, benchRows, countRows;
  int runs = 0, rounds = 0, compareA = -1, compareB = -1;
  StableBudget budget;
  double precision = 0;
  try {
    // Every option and pattern is looked at before anything runs.
    CheckLongOptionUse(arguments);
    if (arguments.Has("validate")) validateRows = RowsMatching(arguments.Values("validate"));
    if (arguments.Has("check")) checkRows = RowsMatching(arguments.Values("check"));
    if (arguments.Has("bench")) benchRows = RowsMatching(arguments.Values("bench"));
    // Tests for patterns, not for the option: with --bench, --counts has none, and RunBenchCommand
    // is told to count its own rows.
    if (!arguments.Values("counts").empty()) countRows = RowsMatching(arguments.Values("counts"));
    runs = arguments.Whole("runs");
    rounds = arguments.Whole("rounds");
    budget = BudgetOption(arguments);
    precision = arguments.Real("precision");
    if (arguments.Has("compare")) {
      compareA = RowMatchingOne(arguments.Values("compare")[0], "compare");
      compareB = RowMatchingOne(arguments.Values("compare")[1], "compare");
    }
    // Inside the try block, so that a clash with a report file ends as bad usage.
    CheckExportsSpareReportFiles(ExportTargetsOf(arguments), ComposeReportFileNames());
  } catch (const ELongOptionUsage& e) {
    std::fprintf(err, "charpos: %s\n", e.what());
    return ExitUsage;
  }
  // --standings gets the parsed arguments and replaces everything below, including the export
  // check.
  if (arguments.Has("standings")) return RunStandingsCommand(arguments, out, err);
  const ExportTargets exports = ExportTargetsOf(arguments);
  // Before anything is timed: an export that cannot be written is said now,
  // not after the run.
  if (const std::vector<std::string> refusals = OutputFileRefusals(exports, "", false); !refusals.empty()) {
    for (const std::string& refusal : refusals) std::fprintf(err, "charpos: %s\n", refusal.c_str());
    std::fputs("charpos: nothing was run.\n", err);
    return ExitFailure;
  }
  InstallFaultHandlers();
  int exitCode = ExitSuccess;
  if (arguments.Has("list")) exitCode = std::max(exitCode, RunListCommand(out));
  if (arguments.Has("validate")) exitCode = std::max(exitCode, RunValidateCommand(validateRows, out, err));
  if (arguments.Has("check")) exitCode = std::max(exitCode, RunCheckCommand(checkRows, out, err));
  const bool validate = !arguments.Has("no-validate");
  // With --bench the counts belong to its run, so --counts starts its own command only when
  // --bench is absent.
  if (arguments.Has("bench"))
    exitCode = std::max(exitCode, RunBenchCommand(benchRows, runs, budget, exports, out, err, validate,
                                                  arguments.Has("counts"), arguments.Has("against-best")));
  else if (arguments.Has("counts"))
    exitCode = std::max(exitCode, RunCountsCommand(countRows, exports, out, err));
  // An interrupted run ends the program; what comes after it does not start.
  if (exitCode == ExitInterrupted) return exitCode;
  if (arguments.Has("compare"))
    exitCode =
        std::max(exitCode, RunCompareCommand(compareA, compareB, rounds, precision, budget, exports, out, err, validate));
  return exitCode;
}
