#include "report/PaneText.h"

#include "report/NumberText.h"

namespace {

constexpr size_t SpreadValueTextLength = 5;

// The name without its last two characters (the underscore and the copy
// letter of a candidate's name).
std::string StemOf(const std::string& name) { return name.size() >= 2 ? name.substr(0, name.size() - 2) : std::string(); }

bool IsCopyLetter(char c) { return c >= 'a' && c <= 'd'; }

}  // namespace

std::string SpreadValueText(const std::string& line) {
  return LineValueText(line).substr(0, SpreadValueTextLength);
}

bool AreAlignmentCopies(const std::string& upperName, const std::string& lowerName) {
  if (upperName.empty() || lowerName.empty()) return false;
  // The second-last character is not compared: "Foo_a" and "Foo_c" match through the stem "Foo",
  // while "Foo_e" fails the letter test below.
  if (StemOf(upperName) != StemOf(lowerName)) return false;
  return IsCopyLetter(upperName.back()) && IsCopyLetter(lowerName.back());
}

double OrderingValue(const std::string& line) { return StrToFloat(LineValueText(line)); }

bool SameLineName(const std::string& earlier, const std::string& later) { return LineName(earlier) == LineName(later); }

const std::vector<std::string>& PaneLines(const TReportPane& pane) { return pane.Lines(); }

std::string PaneText(const TReportPane& pane) { return pane.Text(); }
