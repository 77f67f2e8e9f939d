/*
 * Exercises the operations that work on a report pane in place: reading a line's name and value,
 * sorting by value as a number, and dropping lines whose name came up earlier. The pane tests fill
 * a pane, run one operation and compare the lines left in it, so order and survival of lines are
 * both checked. Converting a value depends on the decimal separator, which is state outside the
 * pane, so the sort tests fix it with a scope object before they sort.
 */
#include "report/ReportOperations.h"

#include <gtest/gtest.h>

#include "platform/Failure.h"
#include "report/NumberText.h"

namespace {

// The destructor passes 0, not the character set before, so nesting two scopes would not bring
// back the outer one's separator.
struct SeparatorScope {
  explicit SeparatorScope(char c) { OverrideDecimalSeparator(c); }
  ~SeparatorScope() { OverrideDecimalSeparator(0); }
};

// A report pane holding `lines`.
struct PaneWith : TReportPane {
  explicit PaneWith(std::vector<std::string> lines) : TReportPane("ReportRichEdit", {}) { SetLines(std::move(lines)); }
};

TEST(ReportLines, NameIsBeforeTheFirstTabAndValueAfterTheLast) {
  struct Case {
    const char* line;
    const char* name;
    const char* value;
  } cases[] = {
      {"CharPos_QZV_Hll_1_a\t4\t1234", "CharPos_QZV_Hll_1_a", "1234"},
      {"CharPos_WQB_SSE2_1_c\tException\t9999", "CharPos_WQB_SSE2_1_c", "9999"},
      {"CharPos_Nox_IA32_1_b\tPassed", "CharPos_Nox_IA32_1_b", "Passed"},
      {"a\t\t", "a", ""},
      {"\tx", "", "x"},
      {"no tab at all", "no tab at all", "no tab at all"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LineName(c.line), c.name) << c.line;
    EXPECT_EQ(LineValueText(c.line), c.value) << c.line;
  }
}

TEST(SortReport, OrdersAscendingAndKeepsEqualValuesInTheirOrder) {
  SeparatorScope dot('.');
  // B and D share the value 120 and must stay in that order; the Exception line sorts by its 9999
  // like any other number.
  PaneWith pane({"A\t0\t300", "B\t4\t120", "C\tException\t9999", "D\t8\t120"});
  SortReport(pane);
  EXPECT_EQ(pane.Lines(), (std::vector<std::string>{"B\t4\t120", "D\t8\t120", "A\t0\t300", "C\tException\t9999"}));
}

TEST(SortReport, ComparesNumbersNotTextsWithTheLocaleSeparatorAndBlanks) {
  SeparatorScope comma(',');
  // The values read as 10, 9.5, 100, -1 and 15, which gives D, B, A, E, C; compared as texts,
  // "100" would come before "9,5".
  PaneWith pane({"A\t1\t 10 ", "B\t2\t9,5", "C\t3\t100", "D\t4\t-1", "E\t5\t1,5E1"});
  SortReport(pane);
  EXPECT_EQ(pane.Lines(),
            (std::vector<std::string>{"D\t4\t-1", "B\t2\t9,5", "A\t1\t 10 ", "E\t5\t1,5E1", "C\t3\t100"}));
}

TEST(SortReport, LeavesShortPanesAsTheyAre) {
  SeparatorScope dot('.');
  for (auto lines : {std::vector<std::string>{}, std::vector<std::string>{"Only\t1\tnot a number"}}) {
    PaneWith pane(lines);
    // A single line is never converted, so even a verdict passes.
    EXPECT_NO_THROW(SortReport(pane));
    EXPECT_EQ(pane.Lines(), lines);
  }
}

TEST(SortReport, AVerdictAmongNumbersRaisesAfterTheExchangesMadeSoFar) {
  SeparatorScope dot('.');
  // Nothing is rolled back on the error: D's 50 has not been reached yet, so it stays last
  // although it is the smallest.
  PaneWith pane({"A\t0\t300", "B\t0\t120", "C\tPassed", "D\t0\t50"});
  try {
    SortReport(pane);
    FAIL() << "no conversion error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'Passed' is not a valid floating point value");
  }
  // 300 and 120 were exchanged before "Passed" came up for comparison.
  EXPECT_EQ(pane.Lines(), (std::vector<std::string>{"B\t0\t120", "A\t0\t300", "C\tPassed", "D\t0\t50"}));
}

TEST(SortReport, SortsAReversedPaneOfSomeHundredLines) {
  SeparatorScope dot('.');
  std::vector<std::string> lines;
  for (int i = 400; i > 0; --i) {
    // Appended piece by piece: "F" + std::to_string(i) trips a false
    // overlap warning of the compiler's string inlining.
    std::string line = "F";
    line += std::to_string(i);
    line += "\t0\t";
    // Only the values 0 to 6 occur, so each is shared by at least 57 of the 400 lines and the
    // order among equals is put to a real test.
    line += std::to_string(i % 7);
    lines.push_back(line);
  }
  PaneWith pane(lines);
  SortReport(pane);
  ASSERT_EQ(pane.Count(), 400);
  for (int k = 0; k + 1 < pane.Count(); ++k) {
    const int a = std::stoi(LineValueText(pane[k])), b = std::stoi(LineValueText(pane[k + 1]));
    ASSERT_LE(a, b) << k;
    // Stable: within one value the original (descending-number) order stays.
    if (a == b) {
      ASSERT_GT(std::stoi(pane[k].substr(1)), std::stoi(pane[k + 1].substr(1))) << k;
    }
  }
}

// Repeats need not be neighbours, and the value plays no part: "a\tFailed" goes because an "a"
// line with another value came first.
TEST(RemoveRepeatedNames, KeepsTheFirstLineOfEachName) {
  struct Case {
    std::vector<std::string> before, after;
  } cases[] = {
      {{"a\t0\t1", "b\t0\t2", "a\t0\t3", "a\t0\t4", "c\t0\t5"}, {"a\t0\t1", "b\t0\t2", "c\t0\t5"}},
      {{"a\t0\t1", "b\t0\t2", "c\tPassed"}, {"a\t0\t1", "b\t0\t2", "c\tPassed"}},
      // Exact names: case and the field the name ends at both count.
      {{"a\t0\t1", "A\t0\t2", "a \t0\t3", "a\tFailed"}, {"a\t0\t1", "A\t0\t2", "a \t0\t3"}},
      {{"x\t1", "x\t2", "x\t3"}, {"x\t1"}},
      {{"x\t1", "y\t1", "x\t2", "y\t2", "z\t1", "y\t3"}, {"x\t1", "y\t1", "z\t1"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    PaneWith pane(c.before);
    RemoveRepeatedNames(pane);
    EXPECT_EQ(pane.Lines(), c.after) << ::testing::PrintToString(c.before);
  }
}

}  // namespace
