#pragma once
// The long options of charpos and the commands that run without a window, for
// a user's own scripts and CI: each prints one tab-separated line per row on
// standard output, progress on standard error, and returns the exit code
// (0 all passed, 1 any failed).
#include <cstdio>
#include <string>
#include <vector>

#include "app/LongOptions.h"

// Bad usage: an option without its value, a pattern that matches no row, a
// candidate file that cannot be taken.
constexpr int ExitUsage = 2;

// help, candidate, list, validate, check.
const std::vector<LongOptionSpec>& CharPosLongOptions();

// True when the arguments ask for one of the commands without a window.
bool HasHeadlessCommand(const ParsedArguments& arguments);

// Loads every file given with --candidate, in the order given, and adds its
// rows after the rows already there. Raises EFailure with the loader's
// message, which names the file, on the first file that cannot be taken.
void LoadCandidateFiles(const std::vector<std::string>& files);

// The rows (indices, in list order, each once) whose names match any of the
// shell-style patterns. A pattern that matches no row raises ELongOptionUsage
// saying so: a script with a misspelt name must not pass on no candidate.
std::vector<int> RowsMatching(const std::vector<std::string>& patterns);

// "index TAB name TAB address TAB alignment digit TAB source" for every row;
// the index counts from 1, as the progress lines do.
int RunListCommand(std::FILE* out);
// The fourteen tests on each row: "name TAB Passed", or "name TAB Failed TAB
// why" (the error field's text, or the fault's message). No report file.
int RunValidateCommand(const std::vector<int>& rows, std::FILE* out, std::FILE* progress);
// The strict check on each row: "name TAB Passed", or "name TAB Failed TAB the
// first failing probe".
int RunCheckCommand(const std::vector<int>& rows, std::FILE* out, std::FILE* progress);

// Runs what the arguments ask for, in the order list, validate, check, and
// returns the exit code: 2 on bad usage (said on `err`), else the worst of the
// commands' codes.
int RunHeadlessCommands(const ParsedArguments& arguments, std::FILE* out, std::FILE* err);
