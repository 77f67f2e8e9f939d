#include "app/CommandLineSwitches.h"

#include <algorithm>
#include <cctype>

namespace {
char UpperAscii(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
}  // namespace

bool IsCommandLineSwitch(const std::string& argument, char letter) {
  // The text after the leading character must be the letter and nothing else.
  if (argument.size() != 2) return false;
  if (argument[0] != '-' && argument[0] != '/') return false;
  return UpperAscii(argument[1]) == UpperAscii(letter);
}

bool HasCommandLineSwitch(const std::vector<std::string>& arguments, char letter) {
  return std::any_of(arguments.begin(), arguments.end(),
                     [letter](const std::string& a) { return IsCommandLineSwitch(a, letter); });
}
