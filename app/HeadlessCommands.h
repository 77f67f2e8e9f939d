#pragma once
// The long options of charpos and the commands that run without a window, for
// a user's own scripts and CI: each prints one tab-separated line per row on
// standard output, progress on standard error, and returns the exit code
// (0 all passed, 1 any failed).
#include <cstdio>
#include <string>
#include <vector>

#include "app/CharPosOptions.h"  // CharPosLongOptions
#include "platform/LongOptions.h"
#include "app/TimingCommands.h"
#include "platform/ExitCodes.h"

// True when the arguments ask for one of the commands without a window.
bool HasHeadlessCommand(const ParsedArguments& arguments);

// Raises ELongOptionUsage, naming the option and the value at fault, when
// the options do not fit together: first --standings with a --group it does
// not know (CheckStandingsOptionUse), then the rules of the option table
// (CharPosLongOptions: what each option goes with, an option given twice
// that counts once, a number out of its range, --standings and --counts
// beside what they exclude), then --compare without exactly two items,
// --counts with a pattern beside --bench or without one alone, --json or
// --csv without a command to export (--bench, --compare, --standings or
// --counts; -B or -V when no command without a window is given, since those
// then run instead), or with both --bench and --compare.
void CheckLongOptionUse(const ParsedArguments& arguments);

// The budget of every steadier figure (--budget SECONDS, the table's default
// when not given).
StableBudget BudgetOption(const ParsedArguments& arguments);

// The row whose name matches `pattern` (a shell-style pattern, or simply the
// name); ELongOptionUsage naming the pattern when it matches none or several.
int RowMatchingOne(const std::string& pattern, const std::string& option);

// The files --json and --csv name, empty when not given.
ExportTargets ExportTargetsOf(const ParsedArguments& arguments);

// Loads every file given with --candidate, in the order given, each in a
// runner process of its own, and adds its rows after the rows already there.
// Raises EFailure with the loader's message, which names the file, on the
// first file that cannot be taken. Returns a note for each file whose
// initialisation failed in its runner (its rows stay and fail).
std::vector<std::string> LoadCandidateFiles(const std::vector<std::string>& files);

// The rows (indices, in list order, each once) whose names match any of the
// shell-style patterns. A pattern that matches no row raises ELongOptionUsage
// saying so: a script with a misspelt name must not pass on no candidate.
std::vector<int> RowsMatching(const std::vector<std::string>& patterns);

// "index TAB name TAB address TAB alignment digit TAB source" for every row;
// the index counts from 1, as the progress lines do.
int RunListCommand(std::FILE* out);
// The fourteen tests on each row: "name TAB Passed", or "name TAB Failed TAB
// why": the error field's text (or the fault's message), then in brackets the
// test (number and what it covers) and the wrong result (the string's length
// and first characters, where the character stands in it, the character,
// returned and expected). No report file.
int RunValidateCommand(const std::vector<int>& rows, std::FILE* out, std::FILE* progress);
// The strict check on each row: "name TAB Passed", or "name TAB Failed TAB the
// first failing probe".
int RunCheckCommand(const std::vector<int>& rows, std::FILE* out, std::FILE* progress);

// Runs what the arguments ask for, in the order list, validate, check, bench,
// compare (or --standings alone), and returns the exit code: 2 on bad usage
// (said on `err`, before anything runs; an export that would replace a report
// file is bad usage), 1 when an export file cannot be written (said before
// anything runs, each file with its full path and the reason), else the worst
// of the commands'
// codes.
int RunHeadlessCommands(const ParsedArguments& arguments, std::FILE* out, std::FILE* err);
