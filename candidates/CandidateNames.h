#pragma once
// The names a user's file may give its rows, on every system: a row's name
// goes into the pane, the report file, the exports and every line a script
// reads, so it is made of the letters, digits and underscores of a C
// identifier only -- no name can break a line into fields or lines of its
// own, or reach the terminal as a control sequence.
#include <string>
#include <vector>

bool IsRowName(const std::string& name);

// The name as it can be shown: printable ASCII as it is, every other byte as
// a C escape (\r, \n, \t, \x1b), a backslash doubled.
std::string ShownName(const std::string& name);

// Raises EFailure "PATH: exports a function named "...", which cannot be a
// row: ..." (every unfit name shown escaped) when any of `names` is not a
// row's name; returns when all are.
void RefuseUnfitRowNames(const std::string& path, const std::vector<std::string>& names);
