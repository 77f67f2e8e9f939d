#pragma once
// The command-line switches of the unattended run. A switch is an argument
// whose first character is '-' or '/' and whose remaining characters equal
// the switch letter, case ignored: "-c", "/C" and "-C" all mean C, while
// "-CB" means none of them and "--help" is no switch at all.
#include <string>
#include <vector>

bool IsCommandLineSwitch(const std::string& argument, char letter);
// True when any of `arguments` is switch `letter`.
bool HasCommandLineSwitch(const std::vector<std::string>& arguments, char letter);
