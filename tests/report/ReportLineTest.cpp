#include "report/ReportLine.h"
#include "report/PaneText.h"

#include <gtest/gtest.h>

namespace {

struct LineCase {
  const char* what;
  ReportLine line;
  const char* text;
};

// The three kinds of line the commands add, and how each reads back.
const LineCase LineCases[] = {
    {"benchmark result", ResultLine("CharPos_QZV_Hll_1_a", "0040A1C4", "1234"), "CharPos_QZV_Hll_1_a\t4\t1234"},
    {"validate-all result", ResultLine("CharPos_Nox_IA32_1_b", "0040B00F", "Failed"),
     "CharPos_Nox_IA32_1_b\tF\tFailed"},
    {"failed benchmark", ExceptionLine("CharPos_WQB_SSE2_1_c", "9999"), "CharPos_WQB_SSE2_1_c\tException\t9999"},
    {"single validate", VerdictLine("CharPos_VXN_Hll_9_d", "Passed"), "CharPos_VXN_Hll_9_d\tPassed"},
};

TEST(ReportLine, FormatsEachKindAndParsesItBack) {
  for (const LineCase& c : LineCases) {
    EXPECT_EQ(FormatReportLine(c.line), c.text) << c.what;
    const ReportLine parsed = ParseReportLine(c.text);
    EXPECT_EQ(parsed.Name, c.line.Name) << c.what;
    EXPECT_EQ(parsed.Alignment, c.line.Alignment) << c.what;
    EXPECT_EQ(parsed.Value, c.line.Value) << c.what;
  }
}

TEST(ReportLine, ResultLineTakesTheAddressTextsLastDigit) {
  EXPECT_EQ(ResultLine("a", "0804C3B0", "1").Alignment, "0");
  EXPECT_EQ(ResultLine("a", "0804C3BD", "1").Alignment, "D");
}

// Lines a user typed or loaded read by the same rule as the commands' own:
// name before the first TAB, value after the last, the rest in between.
TEST(ReportLine, ParsesAnyTextByItsFirstAndLastTab) {
  struct Case {
    const char* text;
    const char* name;
    const char* alignment;
    const char* value;
  } cases[] = {
      {"no tab at all", "no tab at all", "", "no tab at all"},
      {"", "", "", ""},
      {"a\t\t", "a", "", ""},
      {"\tx", "", "", "x"},
      {"a\tb\tc\td", "a", "b\tc", "d"},
  };
  for (const Case& c : cases) {
    const ReportLine line = ParseReportLine(c.text);
    EXPECT_EQ(line.Name, c.name) << c.text;
    EXPECT_EQ(line.Alignment, c.alignment) << c.text;
    EXPECT_EQ(line.Value, c.value) << c.text;
    EXPECT_EQ(line.Name, LineName(c.text)) << c.text;
    EXPECT_EQ(line.Value, LineValueText(c.text)) << c.text;
  }
}

// Lines from files that come from elsewhere: only a line of exactly three
// fields with a name is a result line; its fields are taken as they stand.
TEST(ReportLine, AResultLineHasThreeFieldsAndAName) {
  struct Case {
    const char* text;
    bool result;
    const char* alignment;
  } cases[] = {
      {"a\t0\t1", true, "0"},        {"a\tException\t9999", true, "Exception"},
      {"a\t\t", true, ""},          {"a\t1", false, ""},
      {"a\t0\t1\t2", false, ""},    {"\t0\t1", false, ""},
      {"", false, ""},               {"no tab at all", false, ""},
  };
  for (const Case& c : cases) {
    const std::optional<ReportLine> line = ParseResultLine(c.text);
    ASSERT_EQ(line.has_value(), c.result) << c.text;
    if (line) {
      EXPECT_EQ(line->Alignment, c.alignment) << c.text;
    }
  }
  for (const char* digit : {"0", "9", "A", "F"}) EXPECT_TRUE(IsAlignmentDigit(digit)) << digit;
  for (const char* other : {"a", "f", "G", "10", "", "Exception", "/", ":", "@"}) EXPECT_FALSE(IsAlignmentDigit(other)) << other;
}

}  // namespace
