/*
 * Holds the long options of the command line as one table of rules and help texts, and assembles
 * the text of --help from it. CharPosLongOptions builds the table on its first call and hands out
 * the same object from then on. CharPosHelpText walks two lists of option names, has OptionNamed
 * find each in the table, and sets the entries between three fixed texts. Lists and table are tied
 * together by spelling alone, so adding, renaming or removing an option means looking at both. The
 * fixed texts also describe behaviour programmed elsewhere, such as the exit codes of a batch run.
 */
#include "app/CharPosOptions.h"

#include <stdexcept>

#include "benchmark/RepeatedTiming.h"
#include "benchmark/StableFigure.h"
#include "runner/RunnerRows.h"

namespace {

// The opening of the help, added to the result exactly as it stands. Placeholders such as
// {runs.default} belong in the option texts of the table; written here they would be printed with
// their braces. Numbers in this text are therefore typed by hand, the eighty candidates and exit
// code 2 among them, and have to be kept in step with the program by hand. The synopsis at the top
// repeats option names and value names from the table, so a renamed option has to be changed here
// as well. The last line is the heading of the option entries that CharPosHelpText adds next, so
// nothing may follow it.
constexpr const char* Usage =
    "Usage: charpos [--candidate FILE ...] [--json FILE] [--csv FILE] [switch ...]\n"
    "  or:  charpos [--candidate FILE ...] --list | --validate PATTERN... | --check PATTERN...\n"
    "  or:  charpos [--candidate FILE ...] --bench PATTERN... [--runs N] [--budget SECONDS]\n"
    "                                      [--against-best] [--no-validate] [--counts]\n"
    "                                      [--json FILE] [--csv FILE]\n"
    "  or:  charpos [--candidate FILE ...] --counts PATTERN... [--json FILE] [--csv FILE]\n"
    "  or:  charpos [--candidate FILE ...] --compare A B [--precision PCT] [--rounds N]\n"
    "                                      [--budget SECONDS] [--no-validate]\n"
    "                                      [--json FILE] [--csv FILE]\n"
    "  or:  charpos --standings PATH... [--html FILE] [--json FILE] [--csv FILE]\n"
    "                [--mine PATTERN]... [--group vendor|family|features]\n"
    "\n"
    "Validates and benchmarks the eighty CharPos candidates, and your own ones\n"
    "loaded with --candidate. Without arguments the window opens for interactive\n"
    "use. Any argument other than the long options makes the window handle the\n"
    "switches below once it is shown; an argument that is no switch is ignored.\n"
    "An argument that begins with -- (other than -- alone) must be one of the long\n"
    "options below: any other ends the program at once with exit code 2, naming\n"
    "it and the nearest long option.\n"
    "\n"
    "Calling contract of a routine: character in AL (bits 8-31 of EAX are junk),\n"
    "string in EDX (length at [EDX-4], null when empty), 1-based result in EAX, 0\n"
    "if absent; keep EBX ESI EDI EBP ESP and DF, EMMS after MMX; C: regparm(2).\n"
    "\n"
    "Switches (a hyphen or a slash, then one letter, in either case: -c, /C, -C):\n"
    "  -C   delete the validation and benchmark report files first\n"
    "       (the results file is never deleted)\n"
    "  -B   run Benchmark All, append to the benchmark report file, then end\n"
    "  -V   run Validate All, append to the validation report file, then end\n"
    "       (with both -B and -V only Benchmark All runs; -CB is no switch)\n"
    "\n"
    "Long options (anywhere on the line, taken out before the switches are read):\n";

// Stands between the two groups of options, and its wording depends on that place: "the commands
// below" are the entries of CommandOptions, which are added straight after it. Moving an option
// from one list to the other therefore also changes what this paragraph claims about it. The rules
// given here hold for the commands as a group, such as the exit codes 0, 1 and 2 and how far a
// list of patterns reaches, so that the single entries need not repeat them. Like the opening text
// it goes out unchanged, without placeholders being filled in.
constexpr const char* CommandsWithoutWindow =
    "The commands below run without a window and instead of it, each printing one\n"
    "tab-separated line per row on standard output and progress on standard error;\n"
    "exit code 0 when every row passed (or was timed), 1 when any failed (or\n"
    "standard output could not be written), 2 on bad usage (a pattern that\n"
    "matches no row). PATTERN is a shell-style pattern such as\n"
    "'CharPos_Mine*' (quote it); the patterns run up to the next option or switch.\n"
    "A pattern that matches no row is answered with what it probably meant: the\n"
    "name in its right case, the pattern with *, the nearest name, or \"did you\n"
    "forget --candidate FILE?\". A failed row of your own is also told the\n"
    "mistake it most likely makes, after \" -- \" (another calling convention,\n"
    "all of EAX compared, a 0-based index, ...), and its validation runs the\n"
    "strict check after the fourteen tests (the eighty keep the tests alone).\n";

// Several promises in this text are kept by BatchRunRecord, and the two have to change together.
// RunDone prints the "interrupted after N of M" line for candidates, marks the export as
// interrupted and returns the interrupted exit code. ReportFailed still writes the exports when
// the report file fails at the end. CheckResults names a row with wrong results on the benchmark
// strings but leaves the exit code alone, which is why the text can say that it stays 0. The text
// starts without a newline of its own, so it counts on the entry before it to have ended its line.
constexpr const char* AfterTheOptions =
    "Ctrl-C (or SIGTERM) during --bench, --compare, or -B or -V without a display,\n"
    "stops the run within a second: what was finished is printed and exported\n"
    "(\"interrupted\": true), standard error says \"charpos: interrupted after N\n"
    "of M runs\" (rounds, candidates), no report block is appended, and the exit\n"
    "code is 130. A second Ctrl-C ends the program at once.\n"
    "--bench and --compare ask for the highest priority; when they (or -B) do not\n"
    "get it, one line on standard error says so. To grant it, add\n"
    "\"USER - nice -20\" to /etc/security/limits.conf or run\n"
    "\"sudo setcap cap_sys_nice+ep charpos\".\n"
    "\n"
    "Report files, named after the tool version and the processor's target:\n"
    "  CharPos_<version>_Validation_<target>.txt  one block per Validate All\n"
    "  CharPos_<version>_Benchmark_<target>.txt   one block per Benchmark All\n"
    "  both in the current working directory; every block is two header lines\n"
    "  (date, time, program, version, build settings; system and processor),\n"
    "  the report lines and an empty line, appended after the old bytes, which\n"
    "  stay as they are. A symbolic link there is followed only when it is yours\n"
    "  or its target's owner's; a link to nothing, a folder, a pipe or a device is\n"
    "  refused. A run waiting for another run's lock on the file says so.\n"
    "  CharPos_<version>_Results_<target>.txt is the name the save button proposes,\n"
    "  in the program's folder when you may write there and it is not a folder of\n"
    "  installed programs (one on PATH, /usr/bin and the like), otherwise in the\n"
    "  current working directory when you may write there, otherwise in your home\n"
    "  folder; the program never writes it by itself.\n"
    "\n"
    "Without a display (DISPLAY and WAYLAND_DISPLAY unset, or naming no display\n"
    "that can be opened) -B and -V still run: one progress line per candidate\n"
    "(index, name, result) goes to standard error, a failure is printed there and\n"
    "the exit code is 1 (so it is when an export file cannot be written, and when\n"
    "a row's runner process failed it, with or without a display). The\n"
    "report file and the exports are checked before the run; a report file that\n"
    "fails only at the end still gets the exports written. -B then\n"
    "also names every row whose results on the benchmark strings are wrong (the\n"
    "string, the character, returned and expected): its value times a wrong\n"
    "routine; the exit code stays 0. Without\n"
    "-B or -V the window cannot open: -C is still carried out and each deleted file\n"
    "named (exit code 0, or 1 when a report file could not be deleted), otherwise\n"
    "the exit code is 2.\n"
    "\n"
    "Examples:\n"
    "  charpos --candidate ./libmine.so --check 'CharPos_Mine*'\n"
    "                        the strict check of your own candidates\n"
    "  charpos --candidate ./libmine.so --bench 'CharPos_Mine*' --against-best\n"
    "                        times your candidates beside the best built-in\n"
    "                        row of this machine (see times_best)\n"
    "  charpos --bench 'CharPos_WQB_SSE2_1_?' --runs 3 --json sse2.json\n"
    "                        times the four SSE2_1 copies three times each and\n"
    "                        writes what was measured to sse2.json\n"
    "  charpos --standings handed-in/ --html standings.html\n"
    "                        ranks the report files and exports in handed-in/ and\n"
    "                        writes the page standings.html\n"
    "  charpos --compare CharPos_Nox_Hll_1_a CharPos_Nox_Hll_1_a\n"
    "                        a row against itself: should say \"no difference\n"
    "                        found\"; the interval's width is the least\n"
    "                        difference this machine can show\n";

// The options in the order --help lists them: first those of every run, then
// the commands without a window and what goes with them.
constexpr const char* OptionsOfEveryRun[] = {"help", "version", "candidate", "row-time-limit"};
// The order matters to the reader in two places. "json" must stand directly before "csv", because
// the two share one sentence that starts in the first entry and ends in the second. "html", "mine"
// and "group" follow "standings", the option they go with. Nothing checks that the lists are
// complete: the table has 22 options, 4 are named above and 14 here, and the remaining 4 are runs,
// rounds, precision and budget, which have no help text of their own. A new option that is put in
// the table but in neither list works without appearing as an entry in the help.
constexpr const char* CommandOptions[] = {"list", "validate", "check", "bench", "against-best", "compare", "counts",
                                          "no-validate", "json", "csv", "standings", "html", "mine", "group"};

// Finds a table entry by its exact name, written without the leading hyphens and in the same case.
// The result is a reference into the table itself, not a copy. It stays valid until the program
// ends because the table is a static object that is never rebuilt.
const LongOptionSpec& OptionNamed(const std::string& name) {
  // The loop variable has to be a reference: with a copy per step, the return below would hand out
  // a reference to a local object that is gone when the function ends. The first entry with the
  // name wins, so a second one of the same name further down would not be reached from here.
  for (const LongOptionSpec& option : CharPosLongOptions())
    if (name == option.Name) return option;
  // Getting here means that one of the two lists and the table disagree, which is a mistake in
  // this source and not in what the user typed; hence a logic_error. The compiler cannot notice
  // it, since the names are plain strings, so it shows when the help text is built. With "count"
  // in the list instead of "counts", the message would read "--help lists --count, which is no
  // option of charpos".
  throw std::logic_error("--help lists --" + name + ", which is no option of charpos");
}

}  // namespace

// An entry without further rules can be a plain braced list. One with rules has to spell out
// LongOptionSpec, because .With, .File and the others are calls on an object. Option names inside
// .With and .Without are separated by spaces, as in "bench compare". A placeholder is an option's
// name, a dot and the figure wanted: .Whole(2).Defaults(5) on runs gives the --bench text its
// "default 5, at least 2". Renaming an option therefore also touches the placeholders and the
// rules of other entries. Candidate and mine have no .GivenOnce, since their texts allow them to
// be repeated.
const LongOptionTable& CharPosLongOptions() {
  // Each option's rules stand on its line: the kind and range of its value,
  // its default, what it goes with. The checks, the readers of the values and
  // the figures --help shows ("{runs.default}") all come from here. The
  // checks go down the table, so its order is the order in which mistakes
  // are said; --help lists the options in an order of its own (below).
  static const LongOptionTable table{
      {"help", LongOptionKind::Flag, "",
       "print this text and end"},
      LongOptionSpec{"candidate", LongOptionKind::Value, "FILE",
       "load your own candidates from a 32-bit shared object:\n"
       "every exported function named CharPos_* becomes one\n"
       "more row after the eighty, ordered by name (repeat the\n"
       "option for more files; they keep the order given).\n"
       "Loading runs the file's code: it is loaded, and its\n"
       "routines run, in runner processes of their own\n"
       "(charpos started once more, one per row):\n"
       "whatever a routine does to that process (ends it,\n"
       "crashes it, hangs, forks, leaves threads or signal\n"
       "handlers changed) fails that row with the reason, and\n"
       "the next row gets a new runner. A file that cannot be\n"
       "loaded, is not 32-bit or exports no CharPos_ function\n"
       "(C++ ones need extern \"C\"; that is said) ends the\n"
       "program with exit code 2, the file named; a file\n"
       "whose initialisation code faults, ends its process or\n"
       "takes more than 10 s keeps its rows, and each fails\n"
       "with that reason (the signal named)."}
          .File(),
      {"list", LongOptionKind::Flag, "",
       "index (from 1), name, address, alignment digit and\n"
       "source (the built-in group, or the file) of every row"},
      {"validate", LongOptionKind::List, "PATTERN...",
       "the fourteen validation tests on every matching row:\n"
       "name, Passed or Failed and why: the error field's\n"
       "text (such as \"0 <> 1\") or the fault, then in\n"
       "brackets the test (number and what it covers), the\n"
       "string (length, first characters, where the character\n"
       "stands), the character, returned and expected; no\n"
       "report file"},
      {"check", LongOptionKind::List, "PATTERN...",
       "the strict check of the calling contract (every start\n"
       "alignment, inaccessible pages right after the allowed\n"
       "reads and right before the length field, junk in EAX,\n"
       "registers and x87 stack after every call): name,\n"
       "Passed or Failed and the first failing probe"},
      {"bench", LongOptionKind::List, "PATTERN...",
       "times every matching row N times (--runs N, default {runs.default},\n"
       "at least {runs.least}), run by run over all rows after one\n"
       "warm-up each; every run is the benchmark value and,\n"
       "right after it, the steadier figure: short passes\n"
       "over the strings on this and two more processors for\n"
       "the same wall time whatever the candidate's speed\n"
       "(--budget SECONDS, default {budget.default}, {budget.least} to {budget.most}), least per\n"
       "string, scaled by a reference routine timed in the\n"
       "same moments to the machine's speed during the\n"
       "command's first figure, so that the machine's drift\n"
       "between figures falls out. Per row the figure is\n"
       "taken the way its runs scatter least: over all three\n"
       "processors or this one alone, scaled or as measured\n"
       "(figure_method in --json). A figure whose best\n"
       "quarter of that time\n"
       "alone decided it more than 1 % is \"unsettled\" (the\n"
       "machine was busy nearly throughout) and goes on for\n"
       "up to three budgets. A header line, then per row:\n"
       "name, alignment, value_median, value_min, value_max,\n"
       "value_spread_pct, stable_median, stable_min,\n"
       "stable_max, stable_spread_pct, runs, stable_err_pct\n"
       "(median of the figures' 95 % uncertainty in percent,\n"
       "the larger of a figure's own and of what the row's\n"
       "runs scatter by; above 2 % standard error says what\n"
       "to do),\n"
       "settled (yes when every figure settled, else no),\n"
       "ns_per_call (the steadier figure as nanoseconds per\n"
       "call, the mean over the 255 strings and both\n"
       "characters), times_best (stable_median over the least\n"
       "stable_median of the run; the JSON and CSV exports\n"
       "have it too). Both figures are 30000 x the seconds of\n"
       "40000 'T' and 40000 'X' calls on a string, divided\n"
       "by the string's number, summed over the strings. A\n"
       "row that fails keeps its name and alignment, the\n"
       "other columns empty; the failure is said on standard\n"
       "error, and so is a row whose figures stayed\n"
       "unsettled. Per run the plain timing run plus the\n"
       "budget (up to three times it while unsettled).\n"
       "Before any row is timed it is validated: the fourteen\n"
       "tests, then its results on the 255 benchmark strings\n"
       "with 'T' and 'X'. A row that fails is not timed:\n"
       "\"charpos: NAME Failed validation: why\" on standard\n"
       "error, its figures empty, exit code 1."},
      {"compare", LongOptionKind::List, "A B",
       "B against A on the steadier figure in rounds A B B A,\n"
       "then B A A B, by turns, after one short warm-up each,\n"
       "until the 95 % interval of B / A is within\n"
       "--precision PCT percent of the ratio (default {precision.default},\n"
       "{precision.least} to {precision.most}), at least {rounds.least} rounds and at most --rounds\n"
       "N (default {rounds.default}, at least {rounds.least}); --budget as for --bench,\n"
       "per figure.\n"
       "Only the interval's width ends the rounds, never the\n"
       "verdict. A and B are names or patterns that match\n"
       "one row each. A header line and one line: a, b,\n"
       "ratio (B / A), ci_low, ci_high (95 % interval),\n"
       "verdict with the rounds it took (from twice as slow\n"
       "or fast on as a factor: \"B is 4.79 \u00d7 slower\"),\n"
       "rounds. A and B are validated first, as for --bench."},
      // --runs, --rounds, --budget and --precision are told in the texts of
      // the commands they go with, --bench and --compare. --rounds is the
      // most rounds of a comparison: it stops earlier at --precision, the
      // half-width of the 95 % interval in percent.
      LongOptionSpec{"runs", LongOptionKind::Value, "N"}.Whole(2).Defaults(5).With("bench"),
      LongOptionSpec{"rounds", LongOptionKind::Value, "N"}.Whole(LeastPairedRounds).Defaults(30).With("compare"),
      LongOptionSpec{"precision", LongOptionKind::Value, "PCT"}.Real(0.01, 50, "a percentage").Defaults(1).With("compare"),
      LongOptionSpec{"budget", LongOptionKind::Value, "SECONDS"}
          .Real(0.1, 600, "a number of seconds")
          .Defaults(DefaultStableBudgetSeconds)
          .With("bench compare"),
      LongOptionSpec{"against-best", LongOptionKind::Flag, "",
       "with --bench: first a short pass (one benchmark value\n"
       "of the first copy of each built-in algorithm, then of\n"
       "the four copies of the fastest) picks the best\n"
       "built-in row of this machine, named on standard\n"
       "error; it is timed beside the rows given, so that\n"
       "times_best is against it (unless a given row beats it)"}
          .With("bench"),
      // --json and --csv share one text: it begins on the line of --json and
      // goes on on the line of --csv.
      LongOptionSpec{"json", LongOptionKind::Value, "FILE",
       "also write what --bench, --compare, -B or -V measured"}
          .File()
          .GivenOnce(),
      LongOptionSpec{"csv", LongOptionKind::Value, "NAME.csv",
       "as one JSON document, or as NAME.csv, NAME-points.csv\n"
       "and NAME-environment.csv: the lines, every run's figures,\n"
       "the 255 per-string points, processor, clock, allowed\n"
       "and used processors, nice values, steal time, system.\n"
       "Written after the run, beside the report file; a file\n"
       "that cannot be written is named and the exit code is 1.\n"
       "--bench, --compare and -B/-V without a display check\n"
       "every export (and the report file) first and refuse at\n"
       "once, exit code 1, naming the file by its full path. An\n"
       "export over a report file is bad usage (exit code 2)."}
          .File()
          .GivenOnce(),
      {"version", LongOptionKind::Flag, "",
       "print the program's name and version and end"},
      LongOptionSpec{"no-validate", LongOptionKind::Flag, "",
       "with --bench or --compare: time the rows without\n"
       "validating them (one line on standard error says so)"}
          .With("bench compare"),
      LongOptionSpec{"standings", LongOptionKind::List, "PATH...",
       "reads the benchmark report files and the --bench and -B\n"
       "exports under the paths (files, or folders searched\n"
       "recursively) that people handed in from their\n"
       "machines, and ranks the candidates per processor\n"
       "target and overall. Per machine and candidate the\n"
       "median of its steadier figures and of its benchmark\n"
       "values; a block read twice counts once. A target is\n"
       "ranked on the steadier figure when every candidate\n"
       "on it has one, else on the value; a candidate with\n"
       "only the other kind is listed apart (rank \"apart\").\n"
       "Prints a header line and target, rank, candidate,\n"
       "figure, times_best, machines, kind, in_overall,\n"
       "mine; an empty line; then rank, candidate, score\n"
       "(geometric mean of times_best over the counted\n"
       "targets), targets, counted_targets, mine. A target\n"
       "counts when at least 40 candidates stand on it and\n"
       "its machines are placed; candidates missing on a\n"
       "counted target come after those on every one. Each\n"
       "machine is named on standard error with its files.\n"
       "What it skips is named on standard error with the\n"
       "file and line: exit code 1 when anything was\n"
       "skipped, 2 when nothing usable was found."}
          .Without("list validate check bench compare", "reads results and runs alone, not with --%s"),
      LongOptionSpec{"html", LongOptionKind::Value, "FILE",
       "with --standings: also one self-contained page with\n"
       "the tables, per target the bars of the best twenty\n"
       "and yours and the per-string curves of the best\n"
       "three and yours that have points in the exports.\n"
       "--json and --csv write the tables.\n"
       "See \"Collecting results from many machines\" in\n"
       "docs/report-files.md, and docs/standings.md."}
          .File()
          .GivenOnce()
          .With("standings"),
      LongOptionSpec{"mine", LongOptionKind::Value, "PATTERN",
       "with --standings: marks the rows whose names match\n"
       "the shell pattern as yours (may be given again): in\n"
       "the tables (mine), always shown in the page's overall\n"
       "table and bars, their bars in a colour of their own\n"
       "and their curves beside the best three. Without it,\n"
       "the rows of the --candidate files are yours."}
          .With("standings"),
      LongOptionSpec{"group", LongOptionKind::Value, "vendor|family|features",
       "with --standings: ranks per processor vendor, vendor\n"
       "and family, or feature set as well (a third section,\n"
       "NAME-groups.csv with --csv, a part of the page)."}
          .GivenOnce()
          .With("standings"),
      LongOptionSpec{"counts", LongOptionKind::OptionalList, "[PATTERN...]",
       "exact counts of instructions per call, the same on\n"
       "every run: every matching row (or, with --bench and\n"
       "no pattern, every row it times) called on the 255\n"
       "strings with 'T' and 'X' and what it executes\n"
       "counted, by the processor's counters where\n"
       "perf_event_open opens them, else under qemu-i386\n"
       "(package qemu-user) with the tool's counting plugin;\n"
       "standard error says which. A header line, then per\n"
       "row: name, alignment, count_value (summed as the\n"
       "benchmark value sums times: each string's 'T' plus\n"
       "'X' count divided by its number), instr_per_call and\n"
       "branches_per_call (means over the 510 calls), method.\n"
       "With --bench, instr_per_call becomes its last column,\n"
       "and a row whose time per call is below what its\n"
       "instructions allow (8 per cycle at 1.5 x the measured\n"
       "clock) is named on standard error: \"figure below\n"
       "what its instructions allow\". --json and --csv get\n"
       "the per-string counts (NAME-counts.csv). A row that\n"
       "cannot be counted keeps its name, the rest empty, and\n"
       "the reason on standard error (exit code 1).\n"
       "See docs/counts.md."}
          .Without("compare", "goes with --bench, or alone, not with --%s"),
      LongOptionSpec{"row-time-limit", LongOptionKind::Value, "SECONDS",
       "how long the validation and the strict check of one\n"
       "row of such a file may take (default {row-time-limit.default}); a row that\n"
       "takes longer while its calls return fails as too slow,\n"
       "a call that does not return within 10 s as such."}
          .RealAbove(0, "a number of seconds")
          .Defaults(DefaultRowTimeLimitSeconds),
  };
  // Returns the one table by reference, and OptionNamed relies on that: if each call returned a
  // copy, the entries it hands out would belong to a temporary that is already destroyed. Being
  // static inside the function, the table is built on the first call, so code that runs during the
  // start of the program can use it too, whatever the order in which the source files are
  // initialised. It is const, so the rules cannot change between the check of a command line and
  // the printing of the help.
  return table;
}

// Puts the help together in five parts: the opening text, the 4 options of every run, the
// paragraph on the commands without a window, their 14 options, and the closing text. The string
// is built anew on each call and is returned, not printed, so the caller chooses the stream. A
// name in the lists that the table does not have ends the call with the logic_error of
// OptionNamed, and no partial text comes back. Building the text once in a test is thus enough to
// show that every listed name exists.
std::string CharPosHelpText() {
  std::string text = Usage;
  // The whole table goes along with the single entry because a text may quote the figures of other
  // options. The --bench entry, for example, shows the default and the limits of --runs and
  // --budget, which are separate lines of the table. An entry rendered from its own rules alone
  // could not fill these in.
  for (const char* name : OptionsOfEveryRun) text += LongOptionHelpEntry(OptionNamed(name), CharPosLongOptions());
  text += CommandsWithoutWindow;
  // Works like the loop above, but over the longer list. The entries come out in the order of the
  // list and not of the table: counts is listed straight after compare, while in the table it
  // stands near the end, where its place decides when its rules are checked. The help can thus be
  // rearranged without changing which mistake on a command line is reported first.
  for (const char* name : CommandOptions) text += LongOptionHelpEntry(OptionNamed(name), CharPosLongOptions());
  text += AfterTheOptions;
  // The finished text contains bare percent signs, as in "the 95 % interval" of the --compare
  // entry. Whoever prints it must write it as data, for instance with fputs or through "%s"; as
  // the format argument of printf, the signs would be read as conversions.
  return text;
}
